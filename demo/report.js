// Tells the server that served this script what the page saw, as one JSON
// object `{kind, ...data}` posted to /__report. The demo server keeps these for
// the end-to-end tests; elsewhere the post fails and is ignored.

const endpoint = new URL("/__report", import.meta.url);

export function report(kind, data = {}) {
  return fetch(endpoint, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ ...data, kind }),
    keepalive: true,
  }).then(
    () => undefined,
    () => undefined,
  );
}
