import json, html
from scripted_pages import ScriptedPages, invoke

def test_explore(launch, demo):
    pages = ScriptedPages(demo)
    doc = html.escape(pages.document("srcdoc"), quote=True)
    pages.add("/", body=f'<iframe id=s srcdoc="{doc}"></iframe><iframe id=b></iframe>')
    program = launch()
    pages.wait_ready("/")
    pages.wait_ready("srcdoc")
    out = {}
    out["top"] = pages.run("/", invoke("attach"))
    out["srcdoc"] = pages.run("srcdoc", invoke("attach"))
    out["srcdoc-noref"] = pages.run("srcdoc", "const r = await fetch('ipc://localhost/attach', {method:'POST', body:'{}', referrerPolicy:'no-referrer'}); return [r.status, await r.text()]")
    out["srcdoc-referrer-url"] = pages.run("srcdoc", "const r = await fetch('ipc://localhost/attach', {method:'POST', body:'{}', referrer: location.origin + '/'}); return [r.status, await r.text()]")
    out["blank-contentWindow"] = pages.run("/", "return await document.getElementById('b').contentWindow.kestrowDesktop.invoke('attach', {})")
    out["blank-fetch"] = pages.run("/", "const w = document.getElementById('b').contentWindow; const r = await w.fetch('ipc://localhost/attach', {method:'POST', body:'{}'}); return [r.status, await r.text()]")
    out["blank-js-location"] = pages.run("/", "const w = document.getElementById('b').contentWindow; return typeof w.kestrowDesktop")
    out["top-noref"] = pages.run("/", "const r = await fetch('ipc://localhost/attach', {method:'POST', body:'{}', referrerPolicy:'no-referrer'}); return [r.status, await r.text()]")
    # new about:blank made by window.open? skip
    # a blob: document of the page's own origin in a frame
    out["blob-frame"] = pages.run("/", "const u = URL.createObjectURL(new Blob(['<script>kestrowDesktop.invoke(\"attach\",{}).then(r=>parent.postMessage(JSON.stringify(r),\"*\"), e=>parent.postMessage(\"ERR \"+e,\"*\"))</script>'], {type:'text/html'})); const p = new Promise(res => addEventListener('message', e => res(e.data), {once:true})); const f = document.createElement('iframe'); f.src = u; document.body.append(f); return await p")
    out["worker"] = pages.run("/", "const w = new Worker(URL.createObjectURL(new Blob(['fetch(\"ipc://localhost/attach\",{method:\"POST\",body:\"{}\"}).then(r=>r.text()).then(t=>postMessage(t), e=>postMessage(\"ERR \"+e))'], {type:'text/javascript'}))); return await new Promise(res => w.onmessage = e => res(e.data))")
    for k, v in out.items(): print(k, v)
    print("STDERR", program.stderr_text())
    assert False
