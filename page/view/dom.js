// Finding and making the page's nodes, and writing a text only where it changed.

const $ = (id) => document.getElementById(id);

// A field's text as a number, as the bill counts it.
const num = (id) => toNumber($(id).value);

// A new id for a node the page makes: the prefix and that prefix's next number.
function nextId(prefix) {
  const count = (drawn.ids.get(prefix) ?? 0) + 1;
  drawn.ids.set(prefix, count);
  return prefix + count;
}

const el = (tag, className, text) => {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
};

// Writes a text only when it differs from what is shown: an unchanged text then costs
// no style or layout work on the next frame. A changed one goes into the node's own text
// node where it has one, which is cheaper than replacing it.
const setText = (node, text) => {
  const only = node.firstChild;
  if (only !== null && only === node.lastChild && only.nodeType === Node.TEXT_NODE) {
    if (only.data !== text) only.data = text;
  } else if (node.textContent !== text) {
    node.textContent = text;
  }
};

// Writes a text kept in the script (drawn.texts): an edit then compares strings there and
// touches the page only where a text changed.
const showText = (node, text) => {
  if (drawn.texts.get(node) === text) return;
  drawn.texts.set(node, text);
  setText(node, text);
};
