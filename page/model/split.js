// The split of the bill among the people of a household by the days each was present in
// each billing period and what each counts as, in whole cents that add up to the total.

const PERIOD_NAMES = { E: 'electricity, cold water & service', G: 'gas & hot water' };

// What a person counts as: a couple in one room counts as 2, paying for two people's days.
const COUNTS_AS = ['1', '2', '3', '4', '5', '6', '7', '8', '9'];

// A stored or chosen "counts as" text as the number it stands for; anything else is 1.
const countsAs = (text) => (COUNTS_AS.includes(text) ? Number(text) : 1);

const DAY_MS = 86400000;

// Each period's first and last moment as the bill counts it ({ start, end } in ms at
// midnight UTC, empty when it counts no days), from the date texts { startE, endE, startG,
// endG } and the periods' lengths { dE, dG }.
function billPeriods(days, dates) {
  const period = (start, count) => ({
    start: dayValue(start),
    end: dayValue(start) + count * DAY_MS,
  });
  return {
    E: days.dE === 0 ? null : period(dates.startE, days.dE),
    G: days.dG === 0 ? null : period(dates.startG, days.dG),
  };
}

// A stay is counted the way a period is, end − start: the move-in day counts and the
// move-out day does not, as a period's end date is the next period's start. So a move-out
// on a period's end date leaves the whole period, and whoever moves in on the day another
// moves out takes that day over: no day counted twice and none dropped. An empty (or
// unreadable) date leaves the stay open on that side.
function stayDays(person, period) {
  if (period === null) return 0;
  const moveIn = dayValue(person.moveIn);
  const moveOut = dayValue(person.moveOut);
  const from = Number.isNaN(moveIn) ? period.start : Math.max(period.start, moveIn);
  const to = Number.isNaN(moveOut) ? period.end : Math.min(period.end, moveOut);
  return Math.max(0, Math.round((to - from) / DAY_MS));
}

// Typed days present as counted: whole days within the period.
const typedDays = (text, whole) => Math.min(whole, Math.max(0, Math.round(toNumber(text))));

// The name a share goes by: the person's, or without one their place in the list.
const shareName = (name, i) => name.trim() || `Person ${i + 1}`;

// Each person's name, whole days present in each period and what they count as, from the
// people's entries ({ name, moveIn, moveOut, weight, allE, daysE, allG, daysG }), the
// periods' lengths { dE, dG } and their bounds (billPeriods). Where "all" is ticked the days
// follow the stay's dates; typed days are taken as typed, up to the period's length.
function presentDays(people, days, periods) {
  return people.map((person, i) => {
    const present = {
      name: shareName(person.name, i),
      weight: countsAs(person.weight),
    };
    for (const period of ['E', 'G']) {
      present[period] = person['all' + period]
        ? stayDays(person, periods[period])
        : typedDays(person['days' + period], days['d' + period]);
    }
    return present;
  });
}

const floorDiv = (a, b) => {
  const q = a / b;
  return a % b < 0n ? q - 1n : q;
};

// Shares of the total in whole cents. Each line is shared in proportion to the weighted
// person-days (days × counts as) of its own period, and the GST goes with the lines it is
// charged on, in proportion to their amounts. Exact integers throughout, each share a
// numerator over one positive denominator. The rounding works on magnitudes, in the
// direction of the total: each share's magnitude is rounded down and the cents left go one
// each to the largest remainders, ties in list order. So a bill in credit splits as the same
// bill owed would, every share with its sign turned. Null when the amounts are beyond
// exact cents.
function splitCents(result, present) {
  const cents = result.lines.map((line) => Math.round(line.a * 100));
  const gst = Math.round(result.gst * 100);
  const total = Math.round(result.total * 100);
  if (![...cents, gst, total].every(Number.isSafeInteger)) return null;
  const taxable = result.lines.reduce(
    (sum, line, i) => (line.g ? sum + BigInt(cents[i]) : sum),
    0n,
  );
  // A taxed line's GST is gst × amount / taxable; over |taxable| its sign goes with the GST.
  const scale = taxable < 0n ? -taxable : taxable === 0n ? 1n : taxable;
  const gstOverScale = taxable < 0n ? -BigInt(gst) : BigInt(gst);
  const byPeriod = { E: 0n, G: 0n };
  result.lines.forEach((line, i) => {
    const c = BigInt(cents[i]);
    byPeriod[line.p] += c * scale + (line.g && taxable !== 0n ? gstOverScale * c : 0n);
  });
  const weighted = present.map((p) => ({ E: BigInt(p.E * p.weight), G: BigInt(p.G * p.weight) }));
  const pE = weighted.reduce((sum, w) => sum + w.E, 0n);
  const pG = weighted.reduce((sum, w) => sum + w.G, 0n);
  const whole = scale * pE * pG;
  const sign = total < 0 ? -1n : 1n;
  // A share's numerator: each period's amount per weighted day of its own, over the other
  // period's days too, so that both share the one denominator.
  const perE = sign * byPeriod.E * pG;
  const perG = sign * byPeriod.G * pE;
  const exact = weighted.map((w) => perE * w.E + perG * w.G);
  const floors = exact.map((x) => floorDiv(x, whole));
  let left = sign * BigInt(total) - floors.reduce((a, b) => a + b, 0n);
  if (left < 0n || left >= BigInt(present.length)) return null;
  const order = exact
    .map((x, i) => ({ i, rest: x - floors[i] * whole }))
    .sort((a, b) => (a.rest === b.rest ? a.i - b.i : a.rest > b.rest ? -1 : 1));
  for (const { i } of order) {
    if (left === 0n) break;
    floors[i] += 1n;
    left -= 1n;
  }
  return floors.map((x) => Number(sign * x));
}

const NO_PEOPLE = { why: 'No split yet: add the people who share the bill.' };

// The split of a bill among the people ({ shares }), or the reason there is none ({ why }).
function splitBill(result, people, periods) {
  if (people.length === 0) return NO_PEOPLE;
  const present = presentDays(people, result, periods);
  for (const period of ['E', 'G']) {
    if (present.every((p) => p[period] === 0))
      return { why: `No split: no one was present in the ${PERIOD_NAMES[period]} period.` };
  }
  const cents = splitCents(result, present);
  if (cents === null) return { why: 'No split: the amounts are too large to share to the cent.' };
  return { shares: present.map((p, i) => ({ ...p, a: cents[i] / 100 })) };
}

const presentText = (share) =>
  `electricity ${share.E} days, gas ${share.G} days` +
  (share.weight === 1 ? '' : `, counts as ${share.weight}`);

const dayWord = (n) => `${n} day${n === 1 ? '' : 's'}`;

// Typed days present (their entry { text, bad, leftOut }) against their period's length.
function daysMark(entry, whole) {
  const count = entry.bad ? 0 : Math.round(toNumber(entry.text));
  if (count > whole) return `More than the period's ${dayWord(whole)}: this counts as ${whole}.`;
  if (count < 0) return 'Fewer than 0 days: this counts as 0.';
  return entryMark(entry);
}

// The marks of one person's fields: the move-out date when it lies before the move-in, and
// each period's typed days (their entries, or null while the days follow the dates).
function personMarks(person, typed, days) {
  const moveIn = dayValue(person.moveIn);
  const moveOut = dayValue(person.moveOut);
  return {
    moveOut: moveOut < moveIn ? 'Moved out before moving in: no days count.' : '',
    E: typed.E === null ? '' : daysMark(typed.E, days.dE),
    G: typed.G === null ? '' : daysMark(typed.G, days.dG),
  };
}

// The line under "Add person": the limit once it is reached, and what a restore left out.
function peopleLimitText(count, leftOut) {
  const most = `bill is shared by ${MAX_PEOPLE} people at most`;
  if (leftOut > 0)
    return `Restored the first ${count} of the ${count + leftOut} people stored: a ${most}.`;
  return count >= MAX_PEOPLE ? `A ${most}: remove one to add another.` : '';
}
