-- The messages of the catalogue that ZHQ701 looks up. Safe to run again.

INSERT OR IGNORE INTO Msg (MsgID, MsgText) VALUES ('ProgStopRun', '程式停止執行!');
INSERT OR IGNORE INTO Msg (MsgID, MsgText) VALUES ('Connect_IDMENU_Fail', '無法連接主選單資料庫!');
INSERT OR IGNORE INTO Msg (MsgID, MsgText) VALUES ('ErrorNoUserRec', '找不到使用者資料!');
INSERT OR IGNORE INTO Msg (MsgID, MsgText) VALUES ('ErrorNoRightRec', '沒有設定此程式的使用權限!');
INSERT OR IGNORE INTO Msg (MsgID, MsgText) VALUES ('ErrorNoRunRight', '沒有執行此程式的權限!');
INSERT OR IGNORE INTO Msg (MsgID, MsgText) VALUES ('CanNotEditThisCol', '此欄位不可修改!');
