// The split of the bill among the people of a household by the days each was present in
// each billing period, in whole cents that add up to the total.

const PERIOD_NAMES = { E: 'electricity, cold water & service', G: 'gas & hot water' };

// Each person's name and whole days present in each period, from the people's entries
// ({ name, allE, daysE, allG, daysG }) and the periods' lengths { dE, dG }: within the
// period, and the whole period where "all" is ticked. A person without a name is called by
// their place.
function presentDays(people, days) {
  return people.map((person, i) => {
    const present = { name: person.name.trim() || `Person ${i + 1}` };
    for (const period of ['E', 'G']) {
      const whole = days['d' + period];
      const typed = Math.round(toNumber(person['days' + period]));
      present[period] = person['all' + period] ? whole : Math.min(whole, Math.max(0, typed));
    }
    return present;
  });
}

const floorDiv = (a, b) => {
  const q = a / b;
  return a % b < 0n ? q - 1n : q;
};

// Shares of the total in whole cents. Each line is shared in proportion to the person-days
// of its own period, and the GST goes with the lines it is charged on (in proportion to
// their amounts). Exact integers throughout; each share is rounded down, and the cents
// left go one each to the largest remainders, ties in list order. Null when the amounts
// are beyond exact cents.
function splitCents(result, present) {
  const cents = result.lines.map((line) => Math.round(line.a * 100));
  const gst = Math.round(result.gst * 100);
  const total = Math.round(result.total * 100);
  if (![...cents, gst, total].every(Number.isSafeInteger)) return null;
  const taxable = result.lines.reduce(
    (sum, line, i) => (line.g ? sum + BigInt(cents[i]) : sum),
    0n,
  );
  const scale = taxable === 0n ? 1n : taxable;
  const byPeriod = { E: 0n, G: 0n };
  result.lines.forEach((line, i) => {
    const c = BigInt(cents[i]);
    byPeriod[line.p] += c * scale + (line.g && taxable !== 0n ? BigInt(gst) * c : 0n);
  });
  const personDays = (period) => present.reduce((sum, p) => sum + BigInt(p[period]), 0n);
  const pE = personDays('E');
  const pG = personDays('G');
  const whole = scale * pE * pG;
  const exact = present.map((p) => byPeriod.E * BigInt(p.E) * pG + byPeriod.G * BigInt(p.G) * pE);
  const floors = exact.map((x) => floorDiv(x, whole));
  let left = BigInt(total) - floors.reduce((a, b) => a + b, 0n);
  if (left < 0n || left >= BigInt(present.length)) return null;
  const order = exact
    .map((x, i) => ({ i, rest: x - floors[i] * whole }))
    .sort((a, b) => (a.rest === b.rest ? a.i - b.i : a.rest > b.rest ? -1 : 1));
  for (const { i } of order) {
    if (left === 0n) break;
    floors[i] += 1n;
    left -= 1n;
  }
  return floors.map(Number);
}

const NO_PEOPLE = { why: 'No split yet: add the people who share the bill.' };

// The split of a bill among the people ({ shares }), or the reason there is none ({ why }).
function splitBill(result, people) {
  if (people.length === 0) return NO_PEOPLE;
  const present = presentDays(people, result);
  for (const period of ['E', 'G']) {
    if (present.every((p) => p[period] === 0))
      return { why: `No split: no one was present in the ${PERIOD_NAMES[period]} period.` };
  }
  const cents = splitCents(result, present);
  if (cents === null) return { why: 'No split: the amounts are too large to share to the cent.' };
  return { shares: present.map((p, i) => ({ ...p, a: cents[i] / 100 })) };
}

const presentText = (share) => `electricity ${share.E} days, gas ${share.G} days`;
