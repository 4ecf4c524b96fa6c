#pragma once
// A song cell of the library's song tables: the cell with descriptions, its texts never scrolling
// (one cell view serves every row of a column, so a marquee would run in every row at once).

#include "ui/widgets/ZQCustomImageTextCellView.h"

class ZQSongListCell : public ZQCustomImageWithDescriptionsTextCellView
{
    Q_OBJECT
public:
    explicit ZQSongListCell(QWidget *parent = nullptr);
};
