#pragma once
#include <QString>
#include <QVariant>

// The row store mark of the main window's movement and order rows; not the store's own id.
inline const QString kRowStoreID = QStringLiteral("ZHQ");

// One MATIO row. Fields hold loose values (text, number, storage-form date or nothing);
// nothing is written as '' for text columns and 0 for number columns.
struct MatIORecord
{
    QVariant RNo;       // written back by ADD_MATIO
    QVariant OPDate;    // storage form "YYYY/MM/DD"
    QVariant MatIONo;   // "YYYYMMDD"
    QVariant MatNo;
    QVariant MatName;
    QVariant InQty;
    QVariant SInQty;
    QVariant SOutQty;
    QVariant ScrapQty;
    QVariant Remark;
    QVariant StoreID;
    QVariant Reserved1; // carried for other programs; never filled or read here
    QVariant Reserved2;
};

// One MATORDER row.
struct MatOrderRecord
{
    QVariant RNo;       // written back by ADD_MATORDER
    QVariant StoreID;
    QVariant OrderDate; // storage form "YYYY/MM/DD"
    QVariant OrderNo;   // "YYYYMMDD"
    QVariant MatName;
    QVariant Qty;
    QVariant Remark;
    QVariant Reserved1; // carried for other programs; never filled or read here
    QVariant Reserved2;
    QVariant MatPrice;  // left empty by this program's callers: stored as 0
    QVariant MatNo;
};
