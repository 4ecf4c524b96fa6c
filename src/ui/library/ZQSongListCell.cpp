/*
 * Builds a song cell with its text animation switched off.
 */
#include "ui/library/ZQSongListCell.h"

ZQSongListCell::ZQSongListCell(QWidget *parent) : ZQCustomImageWithDescriptionsTextCellView(parent)
{
    setTextAnimation(false);
}
