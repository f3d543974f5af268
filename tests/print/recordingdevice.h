#pragma once

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QPaintDevice>
#include <QPolygonF>
#include <QRectF>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

class RecordingEngine;

// A paint device of a given size and resolution that records what is drawn on it, page by
// page: texts with their baseline start and font, lines, polygons and rectangles with their
// pen and brush, filled boxes and images with their target rectangles.
class RecordingDevice : public QPaintDevice
{
public:
    RecordingDevice(double widthInches, double heightInches, int dotsPerInch);
    ~RecordingDevice() override;

    struct Text
    {
        QString text;
        QPointF at;
        QFont font;
        QColor colour;
        int page;
    };
    struct Shape
    {
        QPolygonF points; // a line has two
        qreal penWidth;
        Qt::PenStyle penStyle;
        bool filled;
        QColor fill;
        int page;
    };
    struct Image
    {
        QRectF target;
        QSize size;
        int page;
    };

    std::vector<Text> texts;
    std::vector<Shape> lines;
    std::vector<Shape> shapes; // rectangles and polygons
    std::vector<Image> images;
    int page = 1;

    // The new sheet a page break starts.
    bool NewPage()
    {
        ++page;
        return true;
    }
    // The texts equal to the string.
    std::vector<Text> TextsOf(const QString &text) const;
    int DotsPerInch() const { return m_dpi; }

    QPaintEngine *paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    int m_width;
    int m_height;
    int m_dpi;
    std::unique_ptr<RecordingEngine> m_engine;
};
