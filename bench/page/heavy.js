// The probe in the heavy page (Swagger UI): reports the load event and the
// moment the first screenful of the API's operations is drawn, as wall-clock
// milliseconds (performance.timeOrigin + performance.now(), the same domain
// as the bench's time.time() * 1000).
(() => {
  "use strict";
  const wallNow = () => performance.timeOrigin + performance.now();
  const report = (kind, data = {}) =>
    fetch("/__report", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ ...data, kind }),
    }).catch(() => undefined);

  // Enough operations to fill the window: the first screenful is on screen
  // once they are in the document and two frames have been drawn after.
  const enough = 12;
  function drawn() {
    return document.querySelectorAll(".opblock").length >= enough;
  }
  function whenDrawn() {
    if (!drawn()) return requestAnimationFrame(whenDrawn);
    requestAnimationFrame(() =>
      requestAnimationFrame(() => {
        report("bench-first-screen", {
          wall: wallNow(),
          operations: document.querySelectorAll(".opblock").length,
        });
      }),
    );
  }
  requestAnimationFrame(whenDrawn);
  addEventListener("load", () => report("bench-load", { wall: wallNow(), crossOriginIsolated: self.crossOriginIsolated }));
})();
