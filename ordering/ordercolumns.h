#pragma once

// The order sheet's one column layout, shared by its set-up, its editing and its save.
namespace OrderColumns {
enum Col : int { ColMatNo, ColMatName, ColMatUnit, ColQty, ColRemark, ColFileDate, ColCount };

// The change time shows its seconds ("2024/03/05 10:07:00"), and takes from the unit, which
// holds two or three characters, what it needs for them at every zoom; the sheet still ends
// clear of 上移/下移, which stand over its right edge. The others as the store's sheet has
// always had them.
inline constexpr int kWidthTwips[ColCount] = {1200, 1800, 950, 1000, 2500, 2250};

// MATORDER.Remark is VARCHAR(100): a longer note would fail the whole day's save.
inline constexpr int kRemarkMaxLength = 100;
} // namespace OrderColumns
