/*
 * Paints the skin's background pictures with Qt and stores each one in the skin set under its file
 * name. Most dialogs go through Dialog, which lays a title banner, the caller's content, a footer
 * band and a one-pixel frame on a panel-coloured canvas and then keys the corners to magenta; the
 * main panel, alert pop-up, ticker, updater side and page pictures paint their own canvases and
 * keep square corners. Sizes and offsets follow where the client places its controls, so moving a
 * rectangle here moves it away from the control drawn over it. Banner, Logo, Text, Font, Flatten,
 * Bmp, Png and the colours come from the style header.
 */
#include "tools/skingen/SkinStyle.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>

using namespace Style;

namespace {

QImage Canvas(int w, int h, const QColor& fill)
{
    // An opaque RGB32 canvas, filled so that no pixel starts undefined.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(fill);
    return img;
}

void Begin(QPainter& p)
{
    // Shapes and text are antialiased; helpers that need hard edges switch it off inside save and
    // restore.
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
}

// Corners outside a 4-pixel rounding are magenta, so windows drawn with the transparent
// colour keep round corners even without a window shape.
void RoundCorners(QImage& img, int radius)
{
    const int w = img.width();
    const int h = img.height();
    for (int i = 0; i < radius; ++i) {
        // Row 0 keys radius pixels and each later row one fewer than radius - i: for radius 3 that
        // is 3 pixels on row 0, 1 on row 1 and none on row 2, mirrored into all four corners.
        const int n = radius - i - (i == 0 ? 0 : 1);
        for (int j = 0; j < n && j < radius; ++j) {
            img.setPixel(j, i, kMagenta.rgb());
            img.setPixel(w - 1 - j, i, kMagenta.rgb());
            img.setPixel(j, h - 1 - i, kMagenta.rgb());
            img.setPixel(w - 1 - j, h - 1 - i, kMagenta.rgb());
        }
    }
}

void Frame(QPainter& p, const QRect& r, const QColor& colour = QColor(120, 150, 182))
{
    p.save();
    // Aliased, so the outline stays one sharp pixel wide.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(colour);
    p.setBrush(Qt::NoBrush);
    // Shrunk by one on the right and bottom because an aliased one-pixel pen draws one pixel past
    // a rectangle's width and height, which keeps the outline on the image's last column and row.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.restore();
}

// An input field's sunken frame, drawn around where the edit control sits.
void Field(QPainter& p, const QRect& edit)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(150, 172, 196));
    p.setBrush(QColor(235, 235, 235));
    // Grown by 2 on the left and top and by 1 on the right and bottom, so with the pen's extra
    // pixel the outline sits two pixels outside the edit on every side: the edit at (69, 164), 176
    // x 20 gets an outline from x 67 to 246 and y 162 to 185, with one light pixel between.
    p.drawRect(edit.adjusted(-2, -2, 1, 1));
    p.restore();
}

void SectionTitle(QPainter& p, int x, int y, int width, const QString& title)
{
    // A 3 x 14 accent bar, 3 pixels below the row's top.
    p.fillRect(QRect(x, y + 3, 3, 14), kAccent);
    Text(p, QRect(x + 9, y, 160, 20), title, 13, kText, true);
    // The rule starts 8 pixels after the title's measured width and 10 pixels down; `width` is the
    // rule's length, not the row's.
    p.fillRect(
        QRect(x + 9 + QFontMetrics(Font(13, true)).horizontalAdvance(title) + 8, y + 10, width, 1),
        kLine);
}

QImage MainPanel()
{
    // The panel's own size, 294 x 513; it gets no rounded corners.
    QImage img = Canvas(294, 513, kMainPanel);
    QPainter p(&img);
    Begin(p);
    Banner(p, QRect(0, 0, 294, 36));
    // The client draws the product title from x = 122 on; the logo sits just before it.
    Logo(p, QRect(96, 7, 22, 22));
    // Pages sit at (3, 91), 287 x 388.
    p.fillRect(QRect(3, 90, 287, 389), Qt::white);
    // Painted after the white fill, so the divider overwrites the white's top row and the white
    // that stays matches the pages' rows 91 to 478.
    p.fillRect(QRect(0, 90, 294, 1), kLine);
    // The footer starts at row 479, right below the pages (91 + 388).
    Footer(p, QRect(0, 479, 294, 34));
    // The frame is drawn last so nothing covers it.
    Frame(p, QRect(0, 0, 294, 513));
    return img;
}

// A dialog's picture: the title band, the panel, the footer band from `footerTop` down, the
// frame and round corners; `content` draws what lies between.
QImage Dialog(int w, int h, const QString& title, int footerTop,
              const std::function<void(QPainter&)>& content)
{
    QImage img = Canvas(w, h, kPanel);
    {
        // The painter lives only in this block so it is done with the image before RoundCorners
        // sets pixels on it.
        QPainter p(&img);
        Begin(p);
        Banner(p, QRect(0, 0, w, 30), title);
        // Content comes after the banner and before the footer and frame, so anything it paints
        // below footerTop is covered by the footer.
        content(p);
        Footer(p, QRect(0, footerTop, w, h - footerTop));
        Frame(p, QRect(0, 0, w, h));
    }
    RoundCorners(img, 3);
    return img;
}

QImage LoginPanel()
{
    // The footer band starts at 479, leaving the bottom 23 rows for it.
    return Dialog(294, 502, QStringLiteral("用户登录"), 479, [](QPainter& p) {
        // A glow from the banner's bottom edge down 120 rows, fading into the panel colour.
        QLinearGradient glow(0, 30, 0, 150);
        glow.setColorAt(0, QColor(244, 248, 251));
        glow.setColorAt(1, kPanel);
        p.fillRect(QRect(0, 30, 294, 120), glow);
        Logo(p, QRect(123, 48, 48, 48));
        Text(p, QRect(0, 102, 294, 24), QStringLiteral("鹭眸股票预警"), 18, kText, true,
             Qt::AlignCenter);
        Text(p, QRect(0, 126, 294, 18), QStringLiteral("自选股实时盯盘 · 涨跌及时提醒"), 12,
             kSubtle, false, Qt::AlignCenter);
        Text(p, QRect(18, 164, 48, 20), QStringLiteral("账  号"), 13, kText);
        Text(p, QRect(18, 202, 48, 20), QStringLiteral("密  码"), 13, kText);
        // The fields start at x 69, past the 48-pixel-wide labels at x 18.
        Field(p, QRect(69, 164, 176, 20));
        Field(p, QRect(69, 202, 176, 20));
    });
}

QImage SettingsDialog()
{
    // Section rows at 44 and 184 with a 240-pixel rule each; the footer takes the last 52 rows.
    return Dialog(359, 397, QStringLiteral("系统设置"), 345, [](QPainter& p) {
        SectionTitle(p, 20, 44, 240, QStringLiteral("提醒方式"));
        SectionTitle(p, 20, 184, 240, QStringLiteral("常规"));
        Text(p, QRect(60, 138, 280, 20), QStringLiteral("选择提示音后可试听"), 12, kSubtle);
    });
}

QImage AlertOptions()
{
    // Rules are 200 pixels here to fit the 300-pixel-wide dialog.
    return Dialog(300, 290, QStringLiteral("预警选项"), 242, [](QPainter& p) {
        SectionTitle(p, 16, 40, 200, QStringLiteral("静默期"));
        SectionTitle(p, 16, 148, 200, QStringLiteral("弹窗与通知"));
    });
}

QImage PushSettings()
{
    return Dialog(480, 340, QStringLiteral("手机推送"), 292, [](QPainter& p) {
        // The list of services sits at (14, 44), 130 x 236; their settings to its right.
        p.fillRect(QRect(13, 43, 132, 238), kLine);
        Text(p, QRect(158, 44, 300, 20), QStringLiteral("勾选左侧服务即开启；预警触发时同时推送"),
             12, kSubtle);
        // A rule under the hint line, across the settings area right of the list.
        p.fillRect(QRect(158, 68, 308, 1), kLine);
    });
}

QImage AlertHistory()
{
    return Dialog(560, 440, QStringLiteral("预警记录"), 404, [](QPainter& p) {
        Text(p, QRect(16, 40, 40, 22), QStringLiteral("日期"), 13, kText);
        // The list sits at (10, 70), 540 x 328.
        p.fillRect(QRect(9, 69, 542, 330), kLine);
    });
}

QImage AboutBox()
{
    return Dialog(359, 259, QStringLiteral("关于我们"), 211, [](QPainter& p) {
        Logo(p, QRect(24, 44, 52, 52));
        Text(p, QRect(92, 46, 250, 26), QStringLiteral("鹭眸股票预警"), 18, kText, true);
        Text(p, QRect(92, 74, 250, 20), QStringLiteral("沪深A股自选股盯盘与预警提醒"), 12, kSubtle);
        // A rule across the box between the title block and the link captions.
        p.fillRect(QRect(20, 106, 319, 1), kLine);
        // Captions of the links, which the about box places at fixed spots.
        const int right = Qt::AlignRight | Qt::AlignVCenter;
        // Captions are right-aligned, so each ends flush with its rectangle's right edge, and the
        // rectangles differ because the link spots do.
        Text(p, QRect(60, 116, 96, 24), QStringLiteral("在线客服："), 12, kText, false, right);
        Text(p, QRect(0, 142, 58, 18), QStringLiteral("邮箱："), 12, kText, false, right);
        Text(p, QRect(60, 163, 93, 17), QStringLiteral("官方网站："), 12, kText, false, right);
        Text(p, QRect(20, 195, 93, 15), QStringLiteral("手机版："), 12, kText, false, right);
    });
}

QImage AlertSettings()
{
    return Dialog(205, 250, QStringLiteral("预警设置"), 207, [](QPainter& p) {
        // Name and price are written on this band by the dialog.
        p.fillRect(QRect(0, 30, 205, 22), QColor(244, 248, 251));
        p.fillRect(QRect(0, 52, 205, 1), kLine);
    });
}

QImage AlertPopup()
{
    // Wide enough for both pop-up sizes (175 x 120 and 201 x 117).
    QImage img = Canvas(201, 120, QColor(250, 252, 253));
    QPainter p(&img);
    Begin(p);
    Banner(p, QRect(0, 0, 201, 30));
    // A 4-pixel rise-coloured strip down the left edge under the banner.
    p.fillRect(QRect(0, 30, 4, 90), kRise);
    // A thin divider between the upper text area and the caption at row 94.
    p.fillRect(QRect(14, 58, 150, 1), QColor(226, 232, 238));
    Text(p, QRect(14, 94, 150, 18), QStringLiteral("鹭眸预警提醒"), 11, kSubtle);
    Frame(p, QRect(0, 0, 201, 120));
    return img;
}

QImage Ticker()
{
    // Painted with alpha on a transparent canvas so the rounded outline antialiases, then handed
    // to Flatten with the panel colour.
    QImage img(225, 24, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    Begin(p);
    QLinearGradient g(0, 0, 0, 24);
    g.setColorAt(0, QColor(250, 252, 253));
    g.setColorAt(1, QColor(218, 229, 238));
    p.setPen(QPen(QColor(120, 150, 182), 1));
    p.setBrush(g);
    // The half-pixel offset puts the one-pixel pen on whole pixels, so the outline is crisp.
    p.drawRoundedRect(QRectF(0.5, 0.5, 224, 23), 3, 3);
    p.fillRect(QRect(80, 5, 1, 14), kLine);
    // The painter must end before the image is passed on.
    p.end();
    return Flatten(img, kPanel);
}

QImage TickerSettings()
{
    return Dialog(243, 229, QStringLiteral("悬浮窗设置"), 177, [](QPainter& p) {
        const int right = Qt::AlignRight | Qt::AlignVCenter;
        SectionTitle(p, 16, 40, 150, QStringLiteral("透明度"));
        Text(p, QRect(16, 84, 100, 16), QStringLiteral("不透明"), 11, kSubtle);
        Text(p, QRect(127, 84, 100, 16), QStringLiteral("透明"), 11, kSubtle, false, right);
        SectionTitle(p, 16, 108, 150, QStringLiteral("滚动速度"));
        Text(p, QRect(16, 152, 100, 16), QStringLiteral("快"), 11, kSubtle);
        Text(p, QRect(127, 152, 100, 16), QStringLiteral("慢"), 11, kSubtle, false, right);
    });
}

QImage UpdaterSide()
{
    // Painted with alpha like the ticker, then flattened against the updater window's colour.
    QImage img(100, 241, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    Begin(p);
    QLinearGradient g(0, 0, 0, 241);
    g.setColorAt(0, kBannerTop);
    g.setColorAt(1, QColor(30, 70, 116));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0, 0, 100, 241), 5, 5);
    Logo(p, QRect(26, 26, 48, 48));
    Text(p, QRect(0, 84, 100, 24), QStringLiteral("鹭眸"), 18, Qt::white, true, Qt::AlignCenter);
    Text(p, QRect(0, 110, 100, 18), QStringLiteral("在线更新"), 12, QColor(214, 230, 246), false,
         Qt::AlignCenter);
    // A download arrow into a tray.
    p.setPen(QPen(QColor(214, 230, 246), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(50, 150), QPointF(50, 182));
    // The arrowhead's two strokes meet the shaft's lower end at (50, 182), and the open tray below
    // spans x 32 to 68.
    p.drawPolyline(QPolygonF({QPointF(38, 170), QPointF(50, 182), QPointF(62, 170)}));
    p.drawPolyline(
        QPolygonF({QPointF(32, 186), QPointF(32, 198), QPointF(68, 198), QPointF(68, 186)}));
    p.end();
    return Flatten(img, kUpdaterWindow);
}

void CloudWithSlash(QPainter& p, const QPointF& c)
{
    // Three overlapping circles and a rounded base make the cloud around `c`, and a 4-pixel stroke
    // from lower left to upper right crosses it.
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(196, 212, 228));
    p.drawEllipse(QPointF(c.x() - 18, c.y() + 4), 16, 14);
    p.drawEllipse(QPointF(c.x() + 2, c.y() - 6), 22, 22);
    p.drawEllipse(QPointF(c.x() + 22, c.y() + 6), 14, 12);
    p.drawRoundedRect(QRectF(c.x() - 34, c.y() + 4, 70, 14), 7, 7);
    p.setPen(QPen(kRise, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(c.x() - 20, c.y() + 22), QPointF(c.x() + 20, c.y() - 22));
    p.restore();
}

QImage NoNetwork(const QString& what)
{
    // 287 x 388, the size of the main panel's page area.
    QImage img = Canvas(287, 388, Qt::white);
    QPainter p(&img);
    Begin(p);
    CloudWithSlash(p, QPointF(143, 78));
    Text(p, QRect(0, 112, 287, 24), QStringLiteral("网络连接失败"), 16, kText, true,
         Qt::AlignCenter);
    Text(p, QRect(0, 134, 287, 18), what, 12, kSubtle, false, Qt::AlignCenter);
    // The refresh button is placed at (147, 158) beside this line.
    Text(p, QRect(10, 158, 131, 26), QStringLiteral("请检查网络后"), 12, kText, false,
         Qt::AlignRight | Qt::AlignVCenter);
    p.fillRect(QRect(40, 210, 207, 1), QColor(232, 238, 244));
    Text(p, QRect(0, 218, 287, 18), QStringLiteral("网络恢复后页面将自动更新"), 11,
         QColor(150, 164, 178), false, Qt::AlignCenter);
    return img;
}

QImage Loading(const QString& what)
{
    QImage img = Canvas(287, 388, Qt::white);
    QPainter p(&img);
    Begin(p);
    const QPointF c(143.5, 150);
    // Twelve dots 30 degrees apart on an 18-pixel ring, from the top (-90 degrees) clockwise on
    // screen, with alpha rising by 18 from 40 to 238, so the brightest dot sits just left of the
    // top.
    for (int i = 0; i < 12; ++i) {
        QColor dot = kAccent;
        dot.setAlpha(40 + i * 18);
        p.setPen(Qt::NoPen);
        p.setBrush(dot);
        const qreal a = (i * 30.0 - 90.0) * 3.14159265358979 / 180.0;
        p.drawEllipse(QPointF(c.x() + 18 * std::cos(a), c.y() + 18 * std::sin(a)), 3.2, 3.2);
    }
    Text(p, QRect(0, 182, 287, 20), what, 13, kText, false, Qt::AlignCenter);
    return img;
}

QImage CodeBackground()
{
    QImage img = Canvas(73, 25, QColor(246, 248, 250));
    QPainter p(&img);
    Begin(p);
    p.setPen(QPen(QColor(222, 230, 238), 1));
    // Hatching every 7 pixels; each line rises 25 rows over 25 columns, so starting at x = -25
    // lets lines that begin left of the canvas still cover its left part.
    for (int x = -25; x < 73; x += 7)
        p.drawLine(QPointF(x, 25), QPointF(x + 25, 0));
    // The frame goes on last, over the hatching's ends.
    Frame(p, QRect(0, 0, 73, 25), QColor(150, 172, 196));
    return img;
}

QImage CodePlaceholder()
{
    QImage img = CodeBackground();
    QPainter p(&img);
    Begin(p);
    const QColor inks[4] = {kAccent, kRise, kFall, QColor(140, 90, 180)};
    const char digits[] = "8246";
    // Four digits 16 pixels apart, centred at x 12, 28, 44 and 60 on row 13, tilted alternately
    // -12 and +12 degrees, each in its own colour.
    for (int i = 0; i < 4; ++i) {
        // Save and restore keep each digit's translation and rotation from adding onto the next.
        p.save();
        p.translate(12 + i * 16, 13);
        p.rotate((i % 2 == 0 ? -1 : 1) * 12);
        Text(p, QRect(-8, -11, 16, 22), QString(QLatin1Char(digits[i])), 16, inks[i], true,
             Qt::AlignCenter);
        p.restore();
    }
    return img;
}

} // namespace

void AddBackgrounds(SkinSet& skin)
{
    // Every picture is written as BMP except the code picture, which is PNG.
    skin[QStringLiteral("back.bmp")] = Bmp(MainPanel());
    skin[QStringLiteral("loginbk.bmp")] = Bmp(LoginPanel());
    skin[QStringLiteral("SetBack.bmp")] = Bmp(SettingsDialog());
    skin[QStringLiteral("aboutus.bmp")] = Bmp(AboutBox());
    skin[QStringLiteral("AlertOptBack.bmp")] = Bmp(AlertOptions());
    skin[QStringLiteral("AlertHistoryBack.bmp")] = Bmp(AlertHistory());
    skin[QStringLiteral("PushSetBack.bmp")] = Bmp(PushSettings());
    skin[QStringLiteral("Warningback.bmp")] = Bmp(AlertSettings());
    skin[QStringLiteral("WarnTipback.bmp")] = Bmp(AlertPopup());
    skin[QStringLiteral("Suspendback.bmp")] = Bmp(Ticker());
    skin[QStringLiteral("SuspendSetBk.bmp")] = Bmp(TickerSettings());
    skin[QStringLiteral("Updatebk.bmp")] = Bmp(UpdaterSide());
    // Both page pictures share one drawing and differ only in their second line.
    skin[QStringLiteral("d.bmp")] = Bmp(NoNetwork(QStringLiteral("自选股暂时无法显示")));
    skin[QStringLiteral("d2.bmp")] = Bmp(NoNetwork(QStringLiteral("行情页面暂时无法显示")));
    skin[QStringLiteral("e.bmp")] = Bmp(Loading(QStringLiteral("正在加载自选股，请稍候…")));
    skin[QStringLiteral("f.bmp")] = Bmp(Loading(QStringLiteral("正在加载，请稍候…")));
    skin[QStringLiteral("codebg.bmp")] = Bmp(CodeBackground());
    skin[QStringLiteral("code.png")] = Png(CodePlaceholder());
}
