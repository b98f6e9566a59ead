"""The FTP server of the tests: pyftpdlib with one user who may write everywhere under ROOT.

    ftpserver.py PORT ROOT USER PASSWORD [--tls PEM] [--log FILE]

With --tls, the server speaks explicit TLS (AUTH TLS) with the certificate and key of PEM, and
requires it on the control and data connections. With --log, every command line the server
receives is appended to FILE as its verb and "tls" or "clear" for the control connection it
came over (never its argument, so that no password is written).

While ROOT holds a file ".no-prot", a TLS server refuses to protect the data connection (PROT P),
as a server would that tries to move the files in clear text.

A folder's listing also names every line of its file ".extra-names" (which itself is not
listed), so that a test can make the server name files it does not have, such as "../x".

While ROOT holds a file ".cut-after" with a number N, every file transfer (download or upload)
is cut after N bytes as a dropped link would cut it (listings go whole): the data connection
and the control connection close without a reply.

While ROOT holds a file ".stall-after" with a number N, every file transfer (download) stops
after N bytes and the link stays open, as a server that hangs keeps it.

While ROOT holds a file ".trickle" with a number N, every file transfer (download or upload)
goes at about N bytes a second, as a stalling line would carry it (listings go at full speed).

A folder holding a file ".endless-listing" has a listing (NLST) that never ends: with "names"
in the file, an endless run of short names; with "line", one name that never ends; with
"slow", short names at a few bytes a second.

While ROOT holds a file ".no-replace-rename", a rename (RNTO) onto an existing file fails, as on
servers that never replace a file by a rename; while it holds ".no-rename", every rename fails.
"""
import errno
import logging
import os
import sys

import servedroot
from servedroot import CUT, NO_RENAME, holds, number_in

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

EXTRA = ".extra-names"
TRICKLE = ".trickle"
STALL = ".stall-after"
ENDLESS = ".endless-listing"
NO_REPLACE = ".no-replace-rename"
NO_PROT = ".no-prot"
CONTROL = (EXTRA, CUT, TRICKLE, STALL, ENDLESS, NO_REPLACE, NO_RENAME, NO_PROT)
COMMAND_LOG = None


class TestFS(AbstractedFS):
    def listdir(self, path):
        names = [n for n in super().listdir(path) if n not in CONTROL]
        extra = os.path.join(path, EXTRA)
        if os.path.isfile(extra):
            with open(extra, encoding="utf-8", newline="\n") as f:
                names += [line for line in f.read().split("\n") if line]
        return names

    def rename(self, src, dst):
        if holds(NO_RENAME):
            raise OSError(errno.EACCES, os.strerror(errno.EACCES))
        if holds(NO_REPLACE) and os.path.lexists(dst):
            raise OSError(errno.EEXIST, os.strerror(errno.EEXIST))
        super().rename(src, dst)


def cut_after():
    return number_in(CUT)


class EndlessListing:
    """A producer of a listing that never ends."""

    def __init__(self, mode):
        self.mode = mode
        self.count = 0

    def more(self):
        if self.mode == "line":
            return b"x" * 65536
        if self.mode == "slow":
            self.count += 1
            return b"MatOrder%09d.txt\r\n" % self.count
        chunk = b"".join(b"MatOrder%09d.txt\r\n" % (self.count + i) for i in range(2000))
        self.count += 2000
        return chunk


class TestHandler(FTPHandler):
    def pre_process_command(self, line, cmd, arg):
        if COMMAND_LOG:
            secured = getattr(self, "_ssl_established", False)
            with open(COMMAND_LOG, "a", encoding="ascii") as f:
                f.write("%s %s\n" % (cmd, "tls" if secured else "clear"))
        super().pre_process_command(line, cmd, arg)

    def ftp_NLST(self, path):
        endless = os.path.join(path, ENDLESS)
        if os.path.isfile(endless):
            with open(endless, encoding="ascii") as f:
                mode = f.read().strip()
            self.push_dtp_data(EndlessListing(mode), isproducer=True, cmd="NLST")
            if mode == "slow" and self.data_channel is not None:
                self.data_channel.write_limit = 3
                self.data_channel.slow_listing = True
            return path
        return super().ftp_NLST(path)


class CuttingDTP(ThrottledDTPHandler):
    def __init__(self, sock, cmd_channel):
        # Read here, before the base class sizes its buffers by them.
        self.write_limit = self.read_limit = number_in(TRICKLE) or 0
        super().__init__(sock, cmd_channel)
        self.cut = cut_after()
        self.stall = number_in(STALL)

    def drop(self):
        control = self.cmd_channel
        self._resp = ()
        self.close()
        control.close()

    def cutting(self):
        # Files only: a listing goes whole.
        return self.cut is not None and self.file_obj is not None

    def send(self, data):
        # Only files trickle: a listing goes at full speed, unless it is the slow one.
        if self.file_obj is None and self.write_limit and not getattr(self, "slow_listing", False):
            limit, self.write_limit = self.write_limit, 0
            try:
                return super().send(data)
            finally:
                self.write_limit = limit
        if self.stall is not None and self.file_obj is not None:
            room = self.stall - self.tot_bytes_sent
            if room <= 0:
                # Nothing more goes and nothing closes: the channel leaves the loop.
                self.del_channel()
                return 0
            data = data[:room]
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


def tls_classes():
    from pyftpdlib.handlers import SSLConnection, TLS_FTPHandler

    class TLSCuttingDTP(SSLConnection, CuttingDTP):
        def __init__(self, sock, cmd_channel):
            super().__init__(sock, cmd_channel)
            if self.cmd_channel._prot:
                self.secure_connection(self.cmd_channel.ssl_context)

        def readable(self):
            # A client may start its handshake before the transfer's command, which the plain
            # channel would take for a dropped connection.
            if self._ssl_accepting and not self._initialized:
                return True
            return super().readable()

        def handle_failed_ssl_handshake(self):
            self.cmd_channel.respond("522 SSL handshake failed.")
            self.close()

    class TLSTestHandler(TLS_FTPHandler, TestHandler):
        tls_control_required = True
        tls_data_required = True

        def ftp_PROT(self, line):
            if line.upper() == "P" and holds(NO_PROT):
                self.respond("536 Requested PROT level not supported by mechanism.")
                return
            super().ftp_PROT(line)

    return TLSTestHandler, TLSCuttingDTP


def main(port, root, user, password, *options):
    global COMMAND_LOG
    servedroot.serve(root)
    options = dict(zip(options[::2], options[1::2]))
    COMMAND_LOG = options.get("--log")
    logging.basicConfig(level=logging.WARNING)
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    handler, dtp = TestHandler, CuttingDTP
    if "--tls" in options:
        handler, dtp = tls_classes()
        handler.certfile = options["--tls"]
    handler.authorizer = authorizer
    handler.abstracted_fs = TestFS
    handler.dtp_handler = dtp
    # Every byte through send(), where the cut is made.
    handler.use_sendfile = False
    server = FTPServer(("127.0.0.1", int(port)), handler)
    server.serve_forever()


if __name__ == "__main__":
    main(*sys.argv[1:])
