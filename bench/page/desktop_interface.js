// For a floor: the page interface the program gives every page
// (window.kestrowDesktop), with each call answered by the floor's constant
// custom scheme. The stand-in application then does in the floor what it
// does in the program once it finds the interface (asks for the program's
// facts, listens for commands, builds its desktop panel), so that the two
// run the same application code and differ only by the program. Nothing is
// ever delivered to the application's listeners.
(() => {
  "use strict";
  if (window.kestrowDesktop) return;
  const invoke = (command, args) =>
    fetch(`bench://localhost/${encodeURIComponent(String(command))}`, {
      method: "POST",
      body: JSON.stringify(args === undefined ? {} : args),
    }).then((response) => response.json());
  const listen = async (event) => {
    await invoke("listen", { event: String(event) });
    return async () => {};
  };
  Object.defineProperty(window, "kestrowDesktop", {
    value: Object.freeze({
      invoke,
      listen,
      window: Object.freeze({
        close: () => invoke("close"),
        startDragging: () => invoke("start_dragging"),
        toggleMaximize: () => invoke("toggle_maximize"),
      }),
    }),
  });
})();
