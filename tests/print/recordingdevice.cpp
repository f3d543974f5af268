/*
 * Turns the calls of a QPainter into records that tests can read back. The painter asks the device
 * for its engine, and the engine appends each text, line, shape or image it is handed to the
 * device's public lists, with the page number the device has at that moment. Pen and brush reach
 * the engine separately, through updateState, and are kept there for what is drawn after it.
 */
#include "tests/print/recordingdevice.h"

#include <QPaintEngine>
#include <QPainterPath>
#include <QTextItem>

class RecordingEngine : public QPaintEngine
{
public:
    explicit RecordingEngine(RecordingDevice &device) : QPaintEngine(AllFeatures), m_device(device) {}

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }

    // Only the parts marked dirty are read; the others keep the value from an earlier update.
    void updateState(const QPaintEngineState &state) override
    {
        if (state.state() & DirtyPen)
            m_pen = state.pen();
        if (state.state() & DirtyBrush)
            m_brush = state.brush();
    }

    void drawTextItem(const QPointF &at, const QTextItem &item) override
    {
        m_device.texts.push_back({item.text(), at, item.font(), m_pen.color(), m_device.page});
    }

    void drawLines(const QLineF *lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            m_device.lines.push_back(Shape(QPolygonF({lines[i].p1(), lines[i].p2()})));
    }

    void drawRects(const QRectF *rects, int count) override
    {
        // A rectangle becomes a closed polygon of five points, so its bounding rectangle gives the
        // edges back.
        for (int i = 0; i < count; ++i)
            m_device.shapes.push_back(Shape(QPolygonF(rects[i])));
    }

    void drawPolygon(const QPointF *points, int count, PolygonDrawMode) override
    {
        m_device.shapes.push_back(Shape(QPolygonF(QList<QPointF>(points, points + count))));
    }

    void drawPath(const QPainterPath &path) override
    {
        m_device.shapes.push_back(Shape(path.toFillPolygon()));
    }

    void drawPixmap(const QRectF &target, const QPixmap &pixmap, const QRectF &) override
    {
        m_device.images.push_back({target, pixmap.size(), m_device.page});
    }

    void drawImage(const QRectF &target, const QImage &image, const QRectF &,
                   Qt::ImageConversionFlags) override
    {
        m_device.images.push_back({target, image.size(), m_device.page});
    }

private:
    RecordingDevice::Shape Shape(const QPolygonF &points) const
    {
        // With no brush the fill stays an invalid QColor, so an outline cannot pass for a filled
        // shape.
        const bool filled = m_brush.style() != Qt::NoBrush;
        return {points, m_pen.widthF(), m_pen.style(), filled, filled ? m_brush.color() : QColor(),
                m_device.page};
    }

    RecordingDevice &m_device;
    QPen m_pen;
    QBrush m_brush;
};

// Part dots are cut off: 8.5 inches at 300 dots are 2550. The engine just stores the reference to
// this device, so it can be made before the constructor is done.
RecordingDevice::RecordingDevice(double widthInches, double heightInches, int dotsPerInch)
    : m_width(static_cast<int>(widthInches * dotsPerInch)),
      m_height(static_cast<int>(heightInches * dotsPerInch)),
      m_dpi(dotsPerInch),
      m_engine(std::make_unique<RecordingEngine>(*this))
{
}

// Defined here because the unique_ptr needs the complete RecordingEngine to delete it.
RecordingDevice::~RecordingDevice() = default;

QPaintEngine *RecordingDevice::paintEngine() const { return m_engine.get(); }

std::vector<RecordingDevice::Text> RecordingDevice::TextsOf(const QString &text) const
{
    std::vector<Text> found;
    for (const Text &drawn : texts)
        if (drawn.text == text)
            found.push_back(drawn);
    return found;
}

int RecordingDevice::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return m_width;
    case PdmHeight:
        return m_height;
    case PdmWidthMM:
        // Whole millimetres, cut off: 2550 dots at 300 an inch are 215.9 mm and give 215.
        return static_cast<int>(m_width * 25.4 / m_dpi);
    case PdmHeightMM:
        return static_cast<int>(m_height * 25.4 / m_dpi);
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return m_dpi;
    case PdmNumColors:
        return 0x7FFFFFFF;
    case PdmDepth:
        return 32;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return static_cast<int>(devicePixelRatioFScale());
    default:
        return 0;
    }
}
