#!/usr/bin/python3
"""A throw-away FTP server on 127.0.0.1 for the tests.

Serves one folder to one account, on a free port that it prints as
"PORT <n>" once it listens. Options:
  --cut-after N   every file transfer ends after N bytes (the data
                  connection is closed and the transfer reported failed)
  --no-mlsd       the server does not know MLSD (clients list by NLST and MDTM)
Runs until it is killed or its standard input closes.
"""
import argparse
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("user")
    parser.add_argument("password")
    parser.add_argument("--cut-after", type=int, default=-1)
    parser.add_argument("--no-mlsd", action="store_true")
    args = parser.parse_args()

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elr")

    class CuttingDTP(DTPHandler):
        cut_after = args.cut_after

        def send(self, data):
            sent = self.get_transmitted_bytes()
            if sent + len(data) <= self.cut_after:
                return DTPHandler.send(self, data)
            room = self.cut_after - sent
            n = DTPHandler.send(self, data[:room]) if room > 0 else 0
            # Ends the data connection with the file unfinished: "426".
            self.handle_close()
            return n

    class Handler(FTPHandler):
        pass

    Handler.authorizer = authorizer
    Handler.passive_ports = None
    Handler.masquerade_address = None
    Handler.permit_foreign_addresses = False
    Handler.use_gmt_times = True
    Handler.banner = "test server ready"
    if args.cut_after >= 0:
        Handler.dtp_handler = CuttingDTP
        Handler.use_sendfile = False
    if args.no_mlsd:
        Handler.proto_cmds = {k: v for k, v in FTPHandler.proto_cmds.items()
                              if k not in ("MLSD", "MLST")}

    import logging
    logging.basicConfig(level=logging.CRITICAL)
    server = FTPServer(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.address[1], flush=True)

    def watch_stdin():
        try:
            sys.stdin.read()
        finally:
            server.close_all()

    threading.Thread(target=watch_stdin, daemon=True).start()
    server.serve_forever(timeout=0.2, handle_exit=True)


if __name__ == "__main__":
    main()
