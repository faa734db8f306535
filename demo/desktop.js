// What the page knows of the desktop program. kestrow desktop injects
// `window.kestrowDesktop` into every frame; in a browser tab it is absent.

export function desktopBridge() {
  return window.kestrowDesktop ?? null;
}

function prefersDark() {
  return matchMedia("(prefers-color-scheme: dark)").matches;
}

// The "Desktop integration" panel: one row per fact.
export function renderDesktopPanel(list) {
  const facts = [
    ["Desktop program", desktopBridge() ? "Connected" : "Not detected", desktopBridge() !== null],
    ["Colour scheme", prefersDark() ? "Dark" : "Light", null],
  ];
  list.replaceChildren(
    ...facts.flatMap(([label, value, good]) => {
      const term = document.createElement("dt");
      term.textContent = label;
      const detail = document.createElement("dd");
      detail.textContent = value;
      if (good !== null) detail.className = good ? "state-on" : "state-off";
      return [term, detail];
    }),
  );
}
