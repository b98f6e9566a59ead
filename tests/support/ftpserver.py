"""The FTP server of the tests: pyftpdlib with one user who may write everywhere under ROOT.

    ftpserver.py PORT ROOT USER PASSWORD

A folder's listing also names every line of its file ".extra-names" (which itself is not
listed), so that a test can make the server name files it does not have, such as "../x".
"""
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

EXTRA = ".extra-names"


class TestFS(AbstractedFS):
    def listdir(self, path):
        names = [n for n in super().listdir(path) if n != EXTRA]
        extra = os.path.join(path, EXTRA)
        if os.path.isfile(extra):
            with open(extra, encoding="utf-8", newline="\n") as f:
                names += [line for line in f.read().split("\n") if line]
        return names


def main(port, root, user, password):
    logging.basicConfig(level=logging.WARNING)
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.abstracted_fs = TestFS
    server = FTPServer(("127.0.0.1", int(port)), handler)
    server.serve_forever()


if __name__ == "__main__":
    main(*sys.argv[1:5])
