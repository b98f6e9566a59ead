#pragma once

// The movement sheet's one column layout, shared by its set-up, its editing and its save.
namespace MovementColumns {
enum Col : int { ColMatNo, ColMatName, ColMatUnit, ColIn, ColSIn, ColSOut, ColScrap, ColRemark, ColFileDate, ColCount };

// At the design size every column is in view and clear of 上移/下移 (which stand over the
// sheet's right edge from 9870 twips): number, unit and change time as wide as their headers,
// "公斤" and "2024/03/05 10:00" need, the quantities as wide as "入庫量" and "-1250.25", the
// name for six characters and the rest for the note (its editor shows all of it). The window
// zooms them.
inline constexpr int kWidthTwips[ColCount] = {1050, 1500, 650, 850, 850, 850, 850, 1000, 1950};

// MATIO.Remark is VARCHAR(100): a longer note would fail the whole day's save.
inline constexpr int kRemarkMaxLength = 100;
} // namespace MovementColumns
