"""The served root of the tests' servers (ftpserver.py, sftpserver.py) and its control files.

A test steers a running server by files in ROOT, which no listing names. Both servers honour:
".cut-after" with a number N, every file transfer past N bytes is cut as a dropped link cuts it;
".no-rename", every rename fails.
"""
import os

CUT = ".cut-after"
NO_RENAME = ".no-rename"
ROOT = None


def serve(root):
    global ROOT
    ROOT = os.path.realpath(root)
    return ROOT


def holds(name):
    return os.path.isfile(os.path.join(ROOT, name))


def number_in(name):
    try:
        with open(os.path.join(ROOT, name), encoding="ascii") as f:
            return int(f.read().strip())
    except (OSError, ValueError):
        return None
