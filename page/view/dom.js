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

// Writes a text only when it differs from what the node shows: an unchanged text then costs
// one comparison in the script (drawn.texts) and no style or layout work on the next frame.
// A node met for the first time is compared with the page, which may show the text already
// (its markup, or the text it was made with). A changed text goes into the node's own text
// node where it has one, which is cheaper than replacing it.
function showText(node, text) {
  const shown = drawn.texts.get(node);
  if (shown === text) return;
  drawn.texts.set(node, text);
  if (shown === undefined && node.textContent === text) return;
  const only = node.firstChild;
  if (only !== null && only === node.lastChild && only.nodeType === Node.TEXT_NODE)
    only.data = text;
  else node.textContent = text;
}
