#!/usr/bin/env python3
"""A loopback HTTP(S) server that plays the high-score service and the metrics service for tests.

It listens on 127.0.0.1 on a free port and writes the port to --port-file once it accepts
connections. Every request is written to --log as a block of "name value" lines (values with
backslash, newline and carriage return escaped), ended by a line "end".

High-score requests (any POST but the metrics post) are deciphered with --key the way the game
enciphers them, and their XML is checked. The answer is chosen by the first path segment when it
names one (/message/go/hiscore), otherwise by the next of --answers (the last one repeats):
  accepted      <hiscore><score/></hiscore>
  message       a message for the player, naming the account
  protocol      a protocol error
  invalidlogin  the server's refusal of the account and password
  medals        the medals answer
  broken        a 500 page
  stall         nothing for --stall seconds
  huge          a reply that declares a length of a terabyte, then sends nothing more for --stall
                seconds
  flood         a reply of undeclared length that goes on (up to 64 MB) until the client hangs up
A request whose XML does not check out gets a protocol error saying why.

GET /servlet/postSettings answers the file --post-settings (a 500 page under /broken/, nothing for
--stall seconds under /stall/, the huge or flooding reply under /huge/ and /flood/); POST
/servlet/exitStats answers "OK" (late under /stall/).
"""
import argparse
import base64
import os
import ssl
import sys
import threading
import time
import urllib.parse
import xml.etree.ElementTree as ElementTree
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

MODES = {"accepted", "message", "protocol", "invalidlogin", "medals", "broken", "stall", "huge", "flood"}


def pi_fraction_words(count):
    """The first `count` 32-bit words of the fraction of pi (the cipher's initial tables)."""
    bits = 32 * count + 64
    one = 1 << bits

    def arctan_inverse(x):
        total, term, k, x2 = 0, one // x, 0, x * x
        while term:
            total += term // (2 * k + 1) if k % 2 == 0 else -(term // (2 * k + 1))
            term //= x2
            k += 1
        return total

    pi = 16 * arctan_inverse(5) - 4 * arctan_inverse(239)
    fraction = pi - 3 * one
    return [(fraction >> (bits - 32 * (i + 1))) & 0xFFFFFFFF for i in range(count)]


class Blowfish:
    ROUNDS = 16

    def __init__(self, key, tables):
        self.p = tables[: self.ROUNDS + 2]
        self.s = [tables[self.ROUNDS + 2 + 256 * i : self.ROUNDS + 2 + 256 * (i + 1)] for i in range(4)]
        k = 0
        for i in range(self.ROUNDS + 2):
            data = 0
            for _ in range(4):
                data = (data << 8) | key[k]
                k = (k + 1) % len(key)
            self.p[i] ^= data
        left = right = 0
        for i in range(0, self.ROUNDS + 2, 2):
            left, right = self.encipher(left, right)
            self.p[i], self.p[i + 1] = left, right
        for box in self.s:
            for i in range(0, 256, 2):
                left, right = self.encipher(left, right)
                box[i], box[i + 1] = left, right

    def f(self, x):
        s = self.s
        return ((((s[0][x >> 24] + s[1][(x >> 16) & 255]) & 0xFFFFFFFF) ^ s[2][(x >> 8) & 255]) + s[3][x & 255]) & 0xFFFFFFFF

    def encipher(self, left, right):
        for i in range(self.ROUNDS):
            left ^= self.p[i]
            right ^= self.f(left)
            left, right = right, left
        left, right = right, left
        return left ^ self.p[self.ROUNDS + 1], right ^ self.p[self.ROUNDS]

    def decipher(self, left, right):
        for i in range(self.ROUNDS + 1, 1, -1):
            left ^= self.p[i]
            right ^= self.f(left)
            left, right = right, left
        left, right = right, left
        return left ^ self.p[0], right ^ self.p[1]


class GameCipher:
    """The game's text cipher: a Base64 key normalised to 12 characters (9 key bytes), Blowfish in
    electronic-codebook mode, padding of p bytes of value p, Base64 text."""

    def __init__(self, key_text, tables):
        key = (key_text + "A" * 12)[:12] if len(key_text) != 12 else key_text
        key = key[:9] + "AAA"
        self.blowfish = Blowfish(base64.b64decode(key), tables)

    def decrypt_text(self, text):
        data = bytearray(base64.b64decode(text + "=" * (-len(text) % 4)))
        count = len(data)
        data += bytes(-count % 8)
        for i in range(0, len(data), 8):
            left, right = self.blowfish.decipher(int.from_bytes(data[i : i + 4], "big"), int.from_bytes(data[i + 4 : i + 8], "big"))
            data[i : i + 8] = left.to_bytes(4, "big") + right.to_bytes(4, "big")
        pad = data[count - 1] if count else 0
        plain = bytes(data[: count - pad]) if 0 < pad <= 8 else b""
        return plain.split(b"\0", 1)[0].decode("utf-8")


def check_submission(form, xml_text):
    """Why a submission's form and XML are wrong, or None."""
    for field in ("lang", "ver", "game", "action"):
        if field not in form:
            return "missing parameter " + field
    root = ElementTree.fromstring(xml_text)
    if form["action"] == "submit":
        if root.tag != "score":
            return "a score submission without a score element"
        for attribute in ("guid", "name", "type", "score"):
            if attribute not in root.attrib:
                return "score without " + attribute
        int(root.attrib["score"])
        if root.attrib.get("game", form["game"]) != form["game"]:
            return "the score names another game"
    elif form["action"] == "medals":
        if root.tag != "medals" or "name" not in root.attrib:
            return "a medals submission without its medals element"
        for medal in root:
            if medal.tag != "medal" or "name" not in medal.attrib or "per" not in medal.attrib:
                return "a medal without name or per"
    else:
        return "unknown action " + form["action"]
    return None


def escape(value):
    return value.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r")


class Service:
    def __init__(self, options):
        self.options = options
        self.cipher = GameCipher(options.key, pi_fraction_words(18 + 4 * 256)) if options.key else None
        self.answers = [a for a in options.answers.split(",") if a] if options.answers else []
        self.lock = threading.Lock()

    def next_answer(self):
        with self.lock:
            if not self.answers:
                return "accepted"
            return self.answers.pop(0) if len(self.answers) > 1 else self.answers[0]

    def log(self, fields):
        with self.lock, open(self.options.log, "a", encoding="utf-8") as out:
            for name, value in fields:
                out.write(name + " " + escape(str(value)) + "\n")
            out.write("end\n")


class Handler(BaseHTTPRequestHandler):
    service = None

    def log_message(self, *args):
        pass

    def reply(self, status, body, content_type="text/xml"):
        data = body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def oversized(self, mode):
        """The huge or the flooding reply."""
        self.close_connection = True
        self.send_response(200)
        self.send_header("Content-Type", "text/xml")
        if mode == "huge":
            self.send_header("Content-Length", str(10**12))
        self.end_headers()
        try:
            self.wfile.write(b"<hiscore><score/>")
            self.wfile.flush()
            if mode == "huge":
                time.sleep(self.service.options.stall)
                return
            chunk = b"x" * 65536
            for _ in range(1024):
                self.wfile.write(chunk)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def split_mode(self):
        path = urllib.parse.urlsplit(self.path).path
        parts = path.split("/")
        if len(parts) > 2 and parts[1] in MODES:
            return parts[1], "/" + "/".join(parts[2:])
        return None, path

    def do_GET(self):
        mode, path = self.split_mode()
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query, keep_blank_values=True)
        fields = [("request", "GET " + self.path), ("user-agent", self.headers.get("User-Agent", ""))]
        fields += [("query." + k, v[0]) for k, v in sorted(query.items())]
        if mode == "stall":
            fields.append(("answer", "stall"))
            self.service.log(fields)
            time.sleep(self.service.options.stall)
            return self.reply(200, "")
        if mode in ("huge", "flood"):
            fields.append(("answer", mode))
            self.service.log(fields)
            return self.oversized(mode)
        if mode == "broken" or path != "/servlet/postSettings":
            fields.append(("answer", "broken"))
            self.service.log(fields)
            return self.reply(500, "<html><body>Internal Server Error</body></html>", "text/html")
        body = ""
        if self.service.options.post_settings:
            with open(self.service.options.post_settings, encoding="utf-8") as source:
                body = source.read()
        fields.append(("answer", "postsettings"))
        self.service.log(fields)
        self.reply(200, body)

    def do_POST(self):
        mode, path = self.split_mode()
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode("utf-8", "replace")
        form = {k: v[0] for k, v in urllib.parse.parse_qs(body, keep_blank_values=True).items()}
        fields = [("request", "POST " + self.path), ("content-type", self.headers.get("Content-Type", "")),
                  ("user-agent", self.headers.get("User-Agent", ""))]
        fields += [("form." + k, v) for k, v in sorted(form.items())]
        if path == "/servlet/exitStats":
            fields.append(("answer", mode or "ok"))
            self.service.log(fields)
            if mode == "stall":
                time.sleep(self.service.options.stall)
            return self.reply(200, "OK", "text/plain")
        mode = mode or self.service.next_answer()
        verdict, xml_text, account = "ok", "", ""
        try:
            parameter = "score" if "score" in form else "medals"
            xml_text = self.service.cipher.decrypt_text(form[parameter])
            verdict = check_submission(form, xml_text) or "ok"
            account = ElementTree.fromstring(xml_text).attrib.get("name", "")
        except Exception as error:  # anything unreadable is the client's fault
            verdict = "unreadable submission: %s" % error
        fields += [("xml", xml_text), ("verdict", verdict), ("answer", mode)]
        self.service.log(fields)
        if mode == "stall":
            time.sleep(self.service.options.stall)
            mode = "accepted"
        if mode in ("huge", "flood"):
            return self.oversized(mode)
        if verdict != "ok":
            return self.reply(200, "<hiscore><protocolError>%s</protocolError></hiscore>" % escape_xml(verdict))
        answers = {
            "accepted": "<hiscore><score rank=\"1\"/></hiscore>",
            "message": "<hiscore><message>Thank you, %s: your score is on the board.</message></hiscore>"
            % escape_xml(account),
            "protocol": "<hiscore><protocolError>unknown game mode</protocolError></hiscore>",
            "invalidlogin": "<hiscore><message>hiscore.error.invalidUsernameOrPassword</message></hiscore>",
            "medals": "<hiscore><medals/></hiscore>",
        }
        if mode == "broken":
            return self.reply(500, "<html><body>Internal Server Error</body></html>", "text/html")
        self.reply(200, answers[mode])


def escape_xml(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--key", default="")
    parser.add_argument("--answers", default="")
    parser.add_argument("--stall", type=float, default=30.0)
    parser.add_argument("--post-settings", default="")
    parser.add_argument("--cert", default="")
    parser.add_argument("--cert-key", default="")
    options = parser.parse_args()

    Handler.service = Service(options)
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if options.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(options.cert, options.cert_key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    open(options.log, "a").close()
    partial = options.port_file + ".part"
    with open(partial, "w") as out:
        out.write(str(server.server_address[1]))
    os.replace(partial, options.port_file)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
