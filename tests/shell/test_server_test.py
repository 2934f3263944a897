"""The end-to-end harness: varduna-test-server serves the embedded page with its init script and
answers /ipc through the shell core (permission check, scripted dialogs, recorded desktop calls),
streams events on /events, and serves only preview pictures under /file/.

Usage: test_server_test.py PATH/TO/varduna-test-server
"""
import http.client
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import urllib.parse

failures = 0


def check(description, condition):
    global failures
    print(("ok: " if condition else "FAILED: ") + description)
    if not condition:
        failures += 1


def request(port, method, path, body=None):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    connection.request(method, path, body=None if body is None else json.dumps(body).encode())
    response = connection.getresponse()
    data = response.read()
    connection.close()
    return response.status, response.getheader("Content-Type"), data


def ipc(port, cmd, args=None):
    status, _, data = request(port, "POST", "/ipc", {"cmd": cmd, "args": args})
    assert status == 200, status
    return json.loads(data)


def main():
    server_program = sys.argv[1]
    work = tempfile.mkdtemp(prefix="varduna_test_server_")
    home = os.path.join(work, "home")
    preview = os.path.join(home, "Sevk", "barkod_preview")
    os.makedirs(preview)
    with open(os.path.join(preview, "etiket.png"), "wb") as picture:
        picture.write(b"\x89PNG fake")
    script = os.path.join(work, "script.json")
    with open(script, "w") as out:
        json.dump({"dialog": [os.path.join(home, "kargo.xlsx"), None, ["/a.xlsx", "/b.xlsx"]]}, out)

    server = subprocess.Popen([server_program, "--port", "0", "--script", script], stdout=subprocess.PIPE,
                              env=dict(os.environ, HOME=home), text=True)
    try:
        line = server.stdout.readline()
        check("the server says where it listens", line.startswith("listening on http://127.0.0.1:"))
        port = int(line.rsplit(":", 1)[1].strip().rstrip("/"))

        status, content_type, page = request(port, "GET", "/")
        page = page.decode()
        check("/ serves the page's HTML", status == 200 and content_type == "text/html")
        init = page.find("<script>\n(function () {\n  window.__varduna_file_base")
        check("the init script comes before the page's own scripts", init >= 0 and page.find("<script") == init)
        status, _, _ = request(port, "GET", "/ordinary/route")
        check("an unknown path gets the page", status == 200)

        check("a plug-in command answers", ipc(port, "plugin:app|version") == {"ok": True, "value": "0.3.2"})
        check("a refused plug-in command names the ACL",
              ipc(port, "plugin:fs|read_file", {}) == {"ok": False, "error": "Command plugin:fs|read_file not allowed by ACL"})
        check("an unknown command is not found",
              ipc(port, "bilinmeyen", {}) == {"ok": False, "error": "Command bilinmeyen not found"})
        check("the dialog answers from the script (one path)",
              ipc(port, "plugin:dialog|open", {"options": {"title": "Seç"}})["value"] == os.path.join(home, "kargo.xlsx"))
        check("the dialog answers from the script (cancelled)",
              ipc(port, "plugin:dialog|open", {"options": {}})["value"] is None)
        check("the dialog answers from the script (several)",
              ipc(port, "plugin:dialog|open", {"options": {"multiple": True}})["value"] == ["/a.xlsx", "/b.xlsx"])
        in_home = os.path.join(home, "uretim.xlsx")
        check("the opener opens a path in the scope", ipc(port, "plugin:opener|open_path", {"path": in_home})["ok"])
        check("the opener refuses a path outside the scope",
              ipc(port, "plugin:opener|open_path", {"path": "/etc/passwd"})["ok"] is False)
        check("app-ready is accepted", ipc(port, "plugin:event|emit", {"event": "app-ready", "payload": None})["ok"])

        _, _, log = request(port, "GET", "/host-log")
        calls = [entry["call"] for entry in json.loads(log)]
        check("the host log records dialogs, opener calls and the window's show request",
              calls == ["dialog", "dialog", "dialog", "open_path", "show_window"])

        status, content_type, picture = request(port, "GET", "/file/" + urllib.parse.quote(
            os.path.join(preview, "etiket.png"), safe=""))
        check("a preview picture is served", status == 200 and content_type == "image/png" and picture.startswith(b"\x89PNG"))
        status, _, _ = request(port, "GET", "/file/" + urllib.parse.quote(script, safe=""))
        check("any other file is refused", status == 403)

        # Events: the page listens, a test pushes a drop, the stream carries it.
        events = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
        events.request("GET", "/events")
        stream = events.getresponse()
        check("/events is an event stream", stream.getheader("Content-Type") == "text/event-stream")
        received = []
        reader = threading.Thread(target=lambda: received.append(stream.fp.readline()), daemon=True)
        reader.start()
        ipc(port, "plugin:event|listen", {"event": "varduna://drag-drop", "handler": 3})
        drop = {"paths": [in_home], "position": {"x": 10, "y": 20}}
        status, _, _ = request(port, "POST", "/emit", {"event": "varduna://drag-drop", "payload": drop})
        reader.join(10)
        message = received[0].decode() if received else ""
        check("an emitted event reaches the page's stream", message.startswith("data: ") and
              json.loads(message[6:]) == {"event": "varduna://drag-drop", "payload": drop})
        events.close()

        status, _, _ = request(port, "POST", "/ipc", None)
        check("a broken IPC body is refused", status == 400)
        deep = 200000
        for path in ("/ipc", "/emit"):
            connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
            nested = "[" * deep + "]" * deep
            try:
                connection.request("POST", path, body=f'{{"cmd":"x","event":"x","args":{nested},"payload":{nested}}}'.encode())
                status = connection.getresponse().status
            except OSError:  # the connection died with the server
                status = None
            connection.close()
            check(f"a deeply nested body on {path} is refused", status == 400)
        check("the server still answers after bad bodies", ipc(port, "plugin:app|name")["value"] == "Varduna Zovev")
    finally:
        server.kill()
        server.wait()
        shutil.rmtree(work)
    if failures:
        print(f"test server: {failures} check(s) failed")
        sys.exit(1)
    print("test server: all checks passed")


main()
