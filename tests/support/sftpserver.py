"""The SFTP server of the tests: asyncssh serving ROOT as "/" to one user, by password or key.

    sftpserver.py PORT ROOT USER PASSWORD HOST_KEY AUTHORIZED_KEYS

HOST_KEY is the server's private key; AUTHORIZED_KEYS lists the public keys that log the user in
(an empty file: password only). A rename onto an existing file fails, as on OpenSSH's server.

While ROOT holds a file ".cut-after" with a number N, every file read or write past N bytes
drops the connection, as a dropped link would; ".no-rename" makes every rename fail. Neither is
listed.
"""
import asyncio
import os
import sys

import asyncssh

import servedroot
from servedroot import CUT, NO_RENAME, holds, number_in

CONTROL = (CUT, NO_RENAME)


class Server(asyncssh.SSHServer):
    def __init__(self, user, password):
        self.user, self.password = user, password

    def begin_auth(self, username):
        return True

    def password_auth_supported(self):
        return True

    def validate_password(self, username, password):
        return username == self.user and password == self.password


class RootedSFTP(asyncssh.SFTPServer):
    def __init__(self, chan):
        super().__init__(chan, chroot=servedroot.ROOT.encode())
        self.conn = chan.get_connection()

    def listdir(self, path):
        return [n for n in super().listdir(path) if n.decode(errors="replace") not in CONTROL]

    def rename(self, oldpath, newpath):
        if holds(NO_RENAME):
            raise asyncssh.SFTPPermissionDenied("renames refused")
        return super().rename(oldpath, newpath)

    def _cut(self, offset, size):
        cut = number_in(CUT)
        if cut is not None and offset + size > cut:
            self.conn.abort()
            raise asyncssh.SFTPConnectionLost("cut")

    def read(self, file_obj, offset, size):
        self._cut(offset, size)
        return super().read(file_obj, offset, size)

    def write(self, file_obj, offset, data):
        self._cut(offset, len(data))
        return super().write(file_obj, offset, data)


async def serve(port, user, password, host_key, authorized):
    await asyncssh.listen("127.0.0.1", int(port), server_host_keys=[host_key],
                          authorized_client_keys=authorized if os.path.getsize(authorized) else None,
                          server_factory=lambda: Server(user, password), sftp_factory=RootedSFTP,
                          allow_scp=False)
    await asyncio.Future()


def main(port, root, user, password, host_key, authorized):
    servedroot.serve(root)
    asyncio.run(serve(port, user, password, host_key, authorized))


if __name__ == "__main__":
    main(*sys.argv[1:7])
