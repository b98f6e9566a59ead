"""The FTP server of the tests: pyftpdlib with one user who may write everywhere under ROOT.

    ftpserver.py PORT ROOT USER PASSWORD

A folder's listing also names every line of its file ".extra-names" (which itself is not
listed), so that a test can make the server name files it does not have, such as "../x".

While ROOT holds a file ".cut-after" with a number N, every file transfer (download or upload)
is cut after N bytes as a dropped link would cut it (listings go whole): the data connection
and the control connection close without a reply.
"""
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer

EXTRA = ".extra-names"
CUT = ".cut-after"
ROOT = None


class TestFS(AbstractedFS):
    def listdir(self, path):
        names = [n for n in super().listdir(path) if n != EXTRA]
        extra = os.path.join(path, EXTRA)
        if os.path.isfile(extra):
            with open(extra, encoding="utf-8", newline="\n") as f:
                names += [line for line in f.read().split("\n") if line]
        return [n for n in names if n != CUT]


def cut_after():
    try:
        with open(os.path.join(ROOT, CUT), encoding="ascii") as f:
            return int(f.read().strip())
    except (OSError, ValueError):
        return None


class CuttingDTP(DTPHandler):
    def __init__(self, sock, cmd_channel):
        super().__init__(sock, cmd_channel)
        self.cut = cut_after()

    def drop(self):
        control = self.cmd_channel
        self._resp = ()
        self.close()
        control.close()

    def cutting(self):
        # Files only: a listing goes whole.
        return self.cut is not None and self.file_obj is not None

    def send(self, data):
        if not self.cutting():
            return super().send(data)
        room = self.cut - self.tot_bytes_sent
        if room <= 0:
            self.drop()
            return 0
        return super().send(data[:room])

    def handle_read(self):
        if self.cutting() and self.tot_bytes_received >= self.cut:
            self.drop()
            return
        super().handle_read()

    # The base class reads through this name, not through handle_read.
    handle_read_event = handle_read


def main(port, root, user, password):
    global ROOT
    ROOT = root
    logging.basicConfig(level=logging.WARNING)
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.abstracted_fs = TestFS
    handler.dtp_handler = CuttingDTP
    # Every byte through send(), where the cut is made.
    handler.use_sendfile = False
    server = FTPServer(("127.0.0.1", int(port)), handler)
    server.serve_forever()


if __name__ == "__main__":
    main(*sys.argv[1:5])
