"""Lays out a demo store station for ZHQ701 and writes the menu's sign-on hand-over.

    station.py setup STATION EXE     idempotent: folders, program, settings, databases
    station.py menu STATION          the store menu's database with the demo user's rights
    station.py handover STATION      what the store's menu leaves just before it starts a program

STATION/PROG holds the program and the message catalogue, STATION/DAT the settings file and
the databases, STATION/LOG the logs, STATION/config the per-user settings (XDG_CONFIG_HOME).
"""
import datetime
import os
import sqlite3
import struct
import subprocess
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SQL = os.path.join(os.path.dirname(HERE), "sql")

APID = "ZM"
PROG_ID = "ZHQ701"
STORE_MARK = "ZHQ"
DEMO_USER = ("DEMO", "示範店長", "ADMIN")

CUST_NAME = "好味小館 台北民生店"
CORP_NAME = "好味餐飲股份有限公司"

# (MatNo, MatName, MatUnit, MatType, MatPrice, SafeQty, StandardQty, Remark)
MATERIALS = [
    ("A0101", "豬里肌肉片", "公斤", "肉類", 220, 5, 10, "冷藏保存"),
    ("A0102", "去骨雞腿排", "公斤", "肉類", 180, 8, 15, "冷藏保存"),
    ("A0103", "牛腱", "公斤", "肉類", 420, 3, 6, ""),
    ("A0104", "豬絞肉", "公斤", "肉類", 160, 4, 8, "當日用完"),
    ("A0105", "培根", "包", "肉類", 95, 6, 10, ""),
    ("A0201", "白蝦仁", "包", "海鮮", 260, 4, 8, "冷凍保存"),
    ("A0202", "鯛魚片", "公斤", "海鮮", 240, 3, 6, "冷凍保存"),
    ("A0203", "花枝", "公斤", "海鮮", 300, 2, 4, ""),
    ("A0204", "蛤蜊", "公斤", "海鮮", 120, 3, 5, "吐沙後使用"),
    ("B0101", "高麗菜", "顆", "蔬菜", 45, 10, 20, ""),
    ("B0102", "青江菜", "公斤", "蔬菜", 50, 4, 8, ""),
    ("B0103", "洋蔥", "公斤", "蔬菜", 30, 8, 15, ""),
    ("B0104", "紅蘿蔔", "公斤", "蔬菜", 28, 5, 10, ""),
    ("B0105", "青蔥", "把", "蔬菜", 25, 6, 12, ""),
    ("B0106", "大蒜", "公斤", "蔬菜", 150, 2, 3, ""),
    ("B0107", "老薑", "公斤", "蔬菜", 90, 2, 3, ""),
    ("B0108", "牛番茄", "公斤", "蔬菜", 60, 4, 8, ""),
    ("B0109", "小黃瓜", "公斤", "蔬菜", 55, 3, 6, ""),
    ("C0101", "白米", "包", "乾貨", 850, 2, 4, "每包25公斤"),
    ("C0102", "中筋麵粉", "袋", "乾貨", 420, 1, 2, "每袋22公斤"),
    ("C0103", "乾香菇", "包", "乾貨", 280, 1, 2, ""),
    ("C0104", "冬粉", "包", "乾貨", 65, 5, 10, ""),
    ("C0105", "油麵", "包", "乾貨", 35, 10, 20, "冷藏保存"),
    ("D0101", "醬油", "瓶", "調味料", 120, 6, 12, ""),
    ("D0102", "米酒", "瓶", "調味料", 45, 6, 12, ""),
    ("D0103", "烏醋", "瓶", "調味料", 60, 3, 6, ""),
    ("D0104", "二砂糖", "包", "調味料", 70, 2, 4, ""),
    ("D0105", "精鹽", "包", "調味料", 20, 3, 6, ""),
    ("D0106", "沙拉油", "桶", "調味料", 650, 1, 2, "每桶18公升"),
    ("D0107", "麻油", "瓶", "調味料", 180, 2, 4, ""),
    ("D0108", "沙茶醬", "罐", "調味料", 110, 2, 4, ""),
    ("E0101", "紅茶茶葉", "包", "飲料", 320, 2, 4, ""),
    ("E0102", "綠茶茶葉", "包", "飲料", 350, 2, 4, ""),
    ("E0103", "鮮奶", "瓶", "飲料", 95, 6, 12, "冷藏保存"),
    ("E0104", "冬瓜茶磚", "塊", "飲料", 40, 5, 10, ""),
    ("F0101", "豬肉水餃", "包", "冷凍食品", 150, 5, 10, "每包50粒"),
    ("F0102", "冷凍薯條", "包", "冷凍食品", 130, 4, 8, ""),
    ("P0101", "外帶餐盒", "條", "PM", 180, 5, 10, "每條50個"),
    ("P0102", "紙杯", "條", "PM", 120, 5, 10, "每條50個"),
    ("P0103", "吸管", "包", "PM", 60, 3, 6, ""),
    ("P0104", "塑膠提袋", "包", "PM", 85, 3, 6, ""),
    ("P0105", "免洗筷", "包", "PM", 75, 3, 6, "每包100雙"),
    ("P0106", "杯蓋", "條", "PM", 90, 5, 10, ""),
]

# Yesterday's stock movements of a few materials, so that a report has something to show.
MOVEMENTS = [
    ("A0101", 10, 0, 0, 0.5, ""),
    ("A0102", 12, 2, 0, 0, "分店調入2公斤"),
    ("B0101", 20, 0, 3, 1, ""),
    ("C0101", 2, 0, 0, 0, ""),
    ("D0106", 1, 0, 0, 0, ""),
]

PARAMS = [
    ("StoreID", "TP001"),
    ("OPDATE", None),  # today, at the first set-up
    ("UseInvE", "N"),
    ("UseNatecCard", "N"),
    ("LogoFile", "logo.png"),
]

PAY_TYPES = [("PayType", "1", "現金"), ("PayType", "2", "信用卡"), ("PayType", "3", "禮券"),
             ("PayType", "4", "悠遊卡")]

def now_text():
    return datetime.datetime.now().strftime("%Y/%m/%d %H:%M:%S")


def paths(station):
    station = os.path.abspath(station)
    return {
        "station": station,
        "prog": os.path.join(station, "PROG"),
        "dat": os.path.join(station, "DAT"),
        "log": os.path.join(station, "LOG"),
        "config": os.path.join(station, "config", "ZM35"),
        "store": os.path.join(station, "DAT", "ZM35STORE.db"),
        "menu": os.path.join(station, "DAT", "IDMENU.db"),
        "idmsg": os.path.join(station, "PROG", "IDMSG.MDB"),
        "logo": os.path.join(station, "DAT", "logo.png"),
    }


def run_script(db, name):
    with open(os.path.join(SQL, name), encoding="utf-8") as f:
        db.executescript(f.read())


def insert_missing(db, table, columns, keys, rows):
    """Inserts each row whose key columns match no existing row, so a second run adds nothing."""
    cols = ", ".join(columns)
    marks = ", ".join("?" for _ in columns)
    where = " AND ".join(f"{k} = ?" for k in keys)
    for row in rows:
        key_values = [row[columns.index(k)] for k in keys]
        db.execute(f"INSERT INTO {table} ({cols}) SELECT {marks} "
                   f"WHERE NOT EXISTS (SELECT 1 FROM {table} WHERE {where})", list(row) + key_values)


def seed_store(path):
    db = sqlite3.connect(path)
    with db:
        run_script(db, "store.sqlite.sql")
        stamp = now_text()
        insert_missing(db, "MATLIST",
                       ["MatNo", "MatName", "MatUnit", "MatType", "MatPrice", "SafeQty", "StandardQty",
                        "Remark", "FileDate", "UpdDate"],
                       ["MatNo"], [m + (stamp, stamp) for m in MATERIALS])
        today = datetime.date.today().strftime("%Y/%m/%d")
        insert_missing(db, "xxPARAM", ["ParamID", "ParamValue", "FileDate", "UpdDate"], ["ParamID"],
                       [(k, today if v is None else v, stamp, stamp) for k, v in PARAMS])
        insert_missing(db, "xxCode", ["CodeType", "Code", "Dscp"], ["CodeType", "Code"], PAY_TYPES)
        seed_movements(db, stamp)
    db.close()


def seed_movements(db, stamp):
    day = datetime.date.today() - datetime.timedelta(days=1)
    op_date = day.strftime("%Y/%m/%d") + " 00:00:00"
    if db.execute("SELECT COUNT(*) FROM MATIO WHERE OPDate = ? AND StoreID = ?",
                  (op_date, STORE_MARK)).fetchone()[0]:
        return
    names = {m[0]: m[1] for m in MATERIALS}
    for mat_no, in_qty, s_in, s_out, scrap, remark in MOVEMENTS:
        db.execute("INSERT INTO MATIO (OPDate, MatIONo, MatNo, MatName, InQty, SInQty, SOutQty, ScrapQty, "
                   "Remark, StoreID, FileDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   (op_date, day.strftime("%Y%m%d"), mat_no, names[mat_no], in_qty, s_in, s_out, scrap,
                    remark, STORE_MARK, stamp))


def seed_menu(path):
    db = sqlite3.connect(path)
    with db:
        run_script(db, "menu.sqlite.sql")
        insert_missing(db, "ID_User", ["UserID", "UserName", "GrpID", "FileDate"], ["UserID"],
                       [DEMO_USER + (now_text(),)])
        insert_missing(db, "ID_Right",
                       ["GrpID", "APID", "ProgID", "RFlag", "AFlag", "QFlag", "UFlag", "DFlag", "PFlag"],
                       ["GrpID", "APID", "ProgID"],
                       [(DEMO_USER[2], APID, PROG_ID, "Y", "Y", "Y", "Y", "Y", "Y")])
    db.close()


def seed_catalogue(path):
    db = sqlite3.connect(path)
    with db:
        run_script(db, "idmsg.sqlite.sql")
        run_script(db, "idmsg.messages.sql")
    db.close()


def write_png(path, width=40, height=40):
    """A plain two-colour logo, written without any imaging library. Small: the report draws it
    at its own size (15 twips a pixel) from (800, 500) twips, so 40 pixels end at 1100 twips,
    above the 1200-twip top margin where continued pages start their table."""
    rows = []
    for y in range(height):
        row = bytearray([0])
        for x in range(width):
            band = (x // 8 + y // 8) % 2 == 0
            row += bytes((200, 60, 40) if band else (250, 190, 60))
        rows.append(bytes(row))
    raw = zlib.compress(b"".join(rows))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", raw) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def delivery_lines(day):
    """Headquarters' answer to the order for day: this store's lines and one of another store,
    which the import leaves out. The columns of the order file."""
    store_id = dict(PARAMS)["StoreID"]
    stamp = day.strftime("%Y/%m/%d") + " 00:00:00"
    lines = ["StoreID,OrderDate,OrderNo,MatName,Qty,Remark"]
    for m in [m for m in MATERIALS if m[3] != "PM"][:8]:
        lines.append(f"'{store_id}','{stamp}','{day:%Y%m%d}','{m[1]}',{m[6]},''")
    lines.append(f"'TP002','{stamp}','{day:%Y%m%d}','{MATERIALS[0][1]}',4,''")
    return lines


def write_delivery(path, day):
    """A delivery file as headquarters sends it: Big5 with CR LF."""
    with open(path, "wb") as f:
        f.write(("\r\n".join(delivery_lines(day)) + "\r\n").encode("big5"))


def read_ini(path):
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8-sig") as f:
        return f.read().splitlines()


def set_ini(path, section, key, value):
    """Sets one key, keeping every other line as it is; names match without regard to case."""
    lines = read_ini(path)
    in_section = False
    section_end = None
    for i, line in enumerate(lines):
        s = line.strip()
        if s.startswith("[") and s.endswith("]"):
            if in_section:
                section_end = i
                break
            in_section = s[1:-1].strip().lower() == section.lower()
            continue
        if in_section and "=" in line and line.split("=", 1)[0].strip().lower() == key.lower():
            lines[i] = f"{key}={value}"
            break
    else:
        if in_section:
            lines.append(f"{key}={value}")
        elif section_end is not None:
            lines.insert(section_end, f"{key}={value}")
        else:
            lines += [f"[{section}]", f"{key}={value}"]
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def set_ini_if_absent(path, section, key, value):
    """Installation defaults: a value the user already changed stays."""
    lines = read_ini(path)
    in_section = False
    for line in lines:
        s = line.strip()
        if s.startswith("[") and s.endswith("]"):
            in_section = s[1:-1].strip().lower() == section.lower()
        elif in_section and "=" in line and line.split("=", 1)[0].strip().lower() == key.lower():
            return
    set_ini(path, section, key, value)


def setup_tool(exe):
    """The station set-up command of the build the program comes from (or ZHQ_SETUP_STATION)."""
    name = "zhq701-setup-station"
    here = os.path.dirname(os.path.abspath(exe))
    candidates = [os.environ.get("ZHQ_SETUP_STATION", ""), os.path.join(here, name),
                  os.path.join(os.path.dirname(here), "app", name)]
    return next((c for c in candidates if c and os.access(c, os.X_OK)), None)


def setup(station, exe):
    if not os.path.isfile(exe):
        print(f"setup-station: program {exe} not found (build it first)", file=sys.stderr)
        return 1
    tool = setup_tool(exe)
    if not tool:
        print("setup-station: zhq701-setup-station not found (build it first)", file=sys.stderr)
        return 1
    p = paths(station)
    # Folders, program, settings file, store schema and connection: the set-up command, as an
    # administrator runs it. The demo's own data follows.
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.dirname(p["config"]))
    # The command takes only a logo that is there.
    os.makedirs(p["dat"], exist_ok=True)
    write_png(p["logo"])
    subprocess.run([tool, "--station", p["station"], "--program", exe,
                    "--store-name", CUST_NAME, "--company-name", CORP_NAME, "--date-pattern", "YYYY/MM/DD",
                    "--logo", "logo.png", "--ordering", "Y", "--hq-exchange", "Y",
                    "--store-id", dict(PARAMS)["StoreID"], "--sqlite", os.path.basename(p["store"])],
                   env=env, check=True, stdout=subprocess.DEVNULL)

    seed_store(p["store"])
    seed_menu(p["menu"])
    seed_catalogue(p["idmsg"])
    # The delivery for the date the program offers first (the day after the business date),
    # where the delivery page looks for it.
    write_delivery(os.path.join(p["dat"], "MatOrder.txt"), datetime.date.today() + datetime.timedelta(days=1))

    zm3 = os.path.join(p["config"], "ZM3.ini")
    set_ini_if_absent(zm3, "SYS", "POSID", "WS01")
    set_ini_if_absent(zm3, "SYS", "InvE", "N")
    set_ini_if_absent(zm3, "CD", "CDtype", "")
    set_ini_if_absent(zm3, "CD", "CDport", "")
    set_ini_if_absent(zm3, PROG_ID, "chkSkipIdleMat", "N")
    return 0


def menu(station):
    """The store menu's user and rights, as the menu program keeps them."""
    p = paths(station)
    os.makedirs(p["dat"], exist_ok=True)
    seed_menu(p["menu"])


def handover(station):
    p = paths(station)
    sys_ini = os.path.join(p["config"], "SYS.ini")
    set_ini(sys_ini, "ID", "IDMENUCNTSTR", "Provider=SQLite;Data Source=" + p["menu"])
    set_ini(sys_ini, "ID", "GrpID", DEMO_USER[2])
    set_ini(sys_ini, "ID", "UserID", DEMO_USER[0])


def main(argv):
    if len(argv) == 4 and argv[1] == "setup":
        return setup(argv[2], argv[3])
    if len(argv) == 3 and argv[1] == "menu":
        menu(argv[2])
        return 0
    if len(argv) == 3 and argv[1] == "handover":
        handover(argv[2])
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
