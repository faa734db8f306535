// The web application's own commands, which the desktop program asks for
// through "kestrow:command" (its menu and its global hotkey): a New Task
// form, a settings view, finding a task, and the keyboard shortcuts.

import { report } from "./report.js";
import { tasks } from "./tasks.js";

function element(tag, properties = {}, ...children) {
  const node = Object.assign(document.createElement(tag), properties);
  node.append(...children);
  return node;
}

// One sheet at a time, over the page; Escape or its button closes it.
function showSheet(id, title, ...content) {
  document.querySelector("dialog.sheet[open]")?.close();
  const close = element("button", { type: "button", className: "sheet-close", textContent: "Close" });
  const sheet = element("dialog", { id, className: "sheet" }, element("h2", { textContent: title }), ...content, close);
  close.addEventListener("click", () => sheet.close());
  sheet.addEventListener("close", () => sheet.remove());
  document.body.append(sheet);
  sheet.showModal();
  return sheet;
}

function newTask(render) {
  const title = element("input", { name: "title", required: true, placeholder: "What needs doing?" });
  title.setAttribute("aria-label", "Task title");
  const form = element("form", { method: "dialog" }, title, element("button", { textContent: "Add task" }));
  const sheet = showSheet("new-task-sheet", "New task", form);
  form.addEventListener("submit", () => {
    const id = Math.max(...tasks.map((task) => task.id)) + 1;
    tasks.push({ id, title: title.value, tag: "Inbox", due: "Today", notes: "", done: false });
    report("task-added", { id, title: title.value });
    render();
  });
  title.focus();
  return sheet;
}

function settings() {
  const compact = element("input", { type: "checkbox", id: "compact-list" });
  compact.addEventListener("change", () => document.body.classList.toggle("compact", compact.checked));
  compact.checked = document.body.classList.contains("compact");
  return showSheet("settings-sheet", "Settings",
                   element("label", {}, compact, " Compact task list"));
}

function find() {
  const query = element("input", { type: "search", id: "find-query", placeholder: "Find a task" });
  query.setAttribute("aria-label", "Find a task");
  const results = element("ul", { id: "find-results" });
  query.addEventListener("input", () => {
    const wanted = query.value.trim().toLowerCase();
    results.replaceChildren(...tasks
      .filter((task) => wanted && task.title.toLowerCase().includes(wanted))
      .map((task) => element("li", {}, element("a", { href: `/tasks/${task.id}`, textContent: task.title }))));
  });
  const sheet = showSheet("find-sheet", "Find", query, results);
  query.focus();
  return sheet;
}

function shortcuts(hotkey) {
  const rows = [["Ctrl+N", "New task"], ["Ctrl+F", "Find"], ["Ctrl+,", "Settings"]];
  if (hotkey) rows.unshift([hotkey, "New task, from any program"]);
  return showSheet("shortcuts-sheet", "Keyboard shortcuts",
                   element("dl", { className: "facts" },
                           ...rows.flatMap(([keys, what]) => [element("dt", { textContent: keys }),
                                                              element("dd", { textContent: what })])));
}

// Carries out a command the program sent; gives whether it was one of these.
export function runPageCommand(name, { hotkey, render }) {
  const sheets = { "new-task": () => newTask(render), settings, find, shortcuts: () => shortcuts(hotkey) };
  if (!(name in sheets)) return false;
  const sheet = sheets[name]();
  report("sheet", { command: name, id: sheet.id, text: sheet.innerText });
  return true;
}
