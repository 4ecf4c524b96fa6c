#pragma once
// The default section header row: the section's title, centred vertically and inset 10 points,
// over the stretched header image.

#include "ui/widgets/tables/ZQTableViewDelegate.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

class ZQTableSectionView : public qm::ui::TableRowView
{
public:
    ZQTableSectionView() = default;
    ZQTableSectionView(const QString &title, const QFont &font, const QColor &color);

    QString title() const { return m_title; }
    QFont titleFont() const { return m_font; }
    QColor titleColor() const { return m_color; }
    void setTitle(const QString &title, const QFont &font, const QColor &color);
    // "tab_bg_05", stretched with caps of 5 points, made on first use.
    QImage backgroundImage() const;
    void setBackgroundImage(const QImage &image) { m_backgroundImage = image; }

    void drawRect(QPainter &painter, const QRect &dirtyRect) override;

private:
    QString m_title;
    QFont m_font;
    QColor m_color;
    mutable QImage m_backgroundImage;
};
