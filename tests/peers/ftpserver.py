#!/usr/bin/python3
"""An FTP server on 127.0.0.1 for the tests of the FTP client, the upload session and the feed.

    ftpserver.py --root DIR --log FILE [--port N] [--user NAME:PASSWORD:PERM ...]
                 [--throttle BYTES] [--silent] [--listed FILE] [--unanswered-listing TEXT]
                 [--latin1]

Serves DIR to each user (PERM as pyftpdlib's permission letters: "elradfmw" may write, "elr"
may only read). Prints "READY <port>" on standard output once it listens (port 0 takes a free
one). Every command a client sends is appended to the log as "CMD <command> <argument>" (the
argument of PASS is never written), and the server's own events as "EVENT <name> <detail>".
--throttle limits the data connections to BYTES per second each way. --silent accepts
connections and never answers, as a server that hangs.

--listed FILE adds entries that are not on the disk to the listings, as a hostile or broken
server sends them: each line of FILE is "d" or "f", the folder (as the client sees it) and the
name, both in hex, separated by blanks. --unanswered-listing TEXT never answers a LIST of a
folder whose path holds TEXT.

The server speaks UTF-8 on the control connection and in its listings, and its FEAT lists
"UTF8", as most servers do. --latin1 makes it a server of the older kind: names in commands,
replies and listings are Latin-1 bytes, and FEAT does not list "UTF8".
"""

import argparse
import socket
import sys


def log_line(path, line):
    with open(path, "a", encoding="latin-1", errors="backslashreplace") as log:
        log.write(line + "\n")


def run_silent(port):
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(16)
    print("READY %d" % listener.getsockname()[1], flush=True)
    held = []
    while True:
        client, _ = listener.accept()
        held.append(client)


def read_listed(path):
    listed = {}
    if not path:
        return listed
    with open(path, encoding="ascii") as lines:
        for line in lines:
            kind, folder, name = line.split()
            folder = bytes.fromhex(folder).decode("latin-1")
            name = bytes.fromhex(name).decode("latin-1")
            listed.setdefault(folder, []).append((name, kind == "d"))
    return listed


def listing_filesystem(listed):
    import os
    import stat
    import time
    from pyftpdlib.filesystems import AbstractedFS

    class ListingFS(AbstractedFS):
        # The paths the listing of a folder will ask about for the entries it adds.
        fake = {}

        def listdir(self, path):
            names = AbstractedFS.listdir(self, path)
            extra = listed.get(self.fs2ftp(path), [])
            for name, is_folder in extra:
                ListingFS.fake[os.path.join(path, name)] = is_folder
            return names + [name for name, _ in extra]

        def lstat(self, path):
            if path in ListingFS.fake:
                mode = (stat.S_IFDIR | 0o755) if ListingFS.fake[path] else (stat.S_IFREG | 0o644)
                now = int(time.time())
                return os.stat_result((mode, 0, 0, 1, os.getuid(), os.getgid(), 10, now, now, now))
            return AbstractedFS.lstat(self, path)

    return ListingFS


def latin1_filesystem(base):
    class Latin1FS(base):
        # The listings' lines in Latin-1, as the server's older kind sends them.
        def format_list(self, *args, **kwargs):
            for line in base.format_list(self, *args, **kwargs):
                yield line.decode("utf8").encode("latin-1", "replace")

        def format_mlsx(self, *args, **kwargs):
            for line in base.format_mlsx(self, *args, **kwargs):
                yield line.decode("utf8").encode("latin-1", "replace")

    return Latin1FS


def latin1_handler(base):
    from pyftpdlib import handlers

    class Latin1Handler(base):
        def decode(self, data):
            return data.decode("latin-1")

        def push(self, text):
            handlers.asynchat.async_chat.push(self, text.encode("latin-1", "replace"))

        def ftp_FEAT(self, line):
            self.push("211-Features supported:\r\n")
            self.push("".join(" %s\r\n" % x for x in ("EPRT", "EPSV", "MDTM", "SIZE", "TVFS")))
            self.respond("211 End FEAT.")

    return Latin1Handler


def run_ftp(args):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
    from pyftpdlib.servers import FTPServer

    authorizer = DummyAuthorizer()
    for entry in args.user:
        name, password, perm = entry.split(":", 2)
        authorizer.add_user(name, password, args.root, perm=perm)

    class LoggingHandler(FTPHandler):
        def pre_process_command(self, line, cmd, arg):
            shown = "****" if cmd == "PASS" else (arg or "")
            log_line(args.log, "CMD %s %s" % (cmd, shown))
            return FTPHandler.pre_process_command(self, line, cmd, arg)

        def on_connect(self):
            log_line(args.log, "EVENT CONNECT -")

        def on_login(self, username):
            log_line(args.log, "EVENT LOGIN " + username)

        def on_login_failed(self, username, password):
            log_line(args.log, "EVENT LOGIN_FAILED " + username)

        def on_file_received(self, file):
            log_line(args.log, "EVENT RECEIVED " + file)

        def ftp_LIST(self, path):
            if args.unanswered_listing and args.unanswered_listing in path:
                return
            return FTPHandler.ftp_LIST(self, path)

    if args.latin1:
        LoggingHandler = latin1_handler(LoggingHandler)
    LoggingHandler.authorizer = authorizer
    if args.listed:
        LoggingHandler.abstracted_fs = listing_filesystem(read_listed(args.listed))
    if args.latin1:
        LoggingHandler.abstracted_fs = latin1_filesystem(LoggingHandler.abstracted_fs)
    LoggingHandler.banner = "test server ready"
    # Failed logins are answered at once, so that retries are not slowed down.
    LoggingHandler.auth_failed_timeout = 0
    if args.throttle:
        class Throttled(ThrottledDTPHandler):
            read_limit = args.throttle
            write_limit = args.throttle
        LoggingHandler.dtp_handler = Throttled

    server = FTPServer(("127.0.0.1", args.port), LoggingHandler)
    print("READY %d" % server.address[1], flush=True)
    server.serve_forever(handle_exit=False)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--user", action="append", default=[])
    parser.add_argument("--throttle", type=int, default=0)
    parser.add_argument("--silent", action="store_true")
    parser.add_argument("--listed", default="")
    parser.add_argument("--unanswered-listing", default="")
    parser.add_argument("--latin1", action="store_true")
    args = parser.parse_args()
    # The server's own chatter would mix with READY; the log file says what happened.
    import logging
    logging.basicConfig(level=logging.CRITICAL)
    if args.silent:
        run_silent(args.port)
    else:
        run_ftp(args)


if __name__ == "__main__":
    sys.exit(main())
