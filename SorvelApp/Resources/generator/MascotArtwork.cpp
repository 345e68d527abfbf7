#include "MascotArtwork.h"

#include <QtGui/QFont>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace sorvel::MascotArtwork {

namespace {

constexpr double pi = std::numbers::pi;
constexpr double centreX = 160;

// Colours of the character.
const QColor furLight(0xB6, 0xAA, 0xF3);
const QColor fur(0xA4, 0x97, 0xEE);
const QColor furShade(0x86, 0x78, 0xE0);
const QColor tailDark(0x76, 0x68, 0xD6);
const QColor cream(0xF7, 0xF4, 0xFF);
const QColor earInside(0xF5, 0xA9, 0x8D);
const QColor eye(0x2B, 0x27, 0x44);
const QColor blush(0xF5, 0xA9, 0x8D, 150);
const QColor outline(0x5A, 0x4E, 0xB4, 70);

enum class Prop { none, magnifier, document, broom };

struct Sparkle {
    QPointF centre;
    double size;
    double alpha;
    QColor color = QColor(0xF2, 0xB8, 0x4B);
};

struct Pose {
    double bob = 0;
    double lean = 0;  // degrees the whole body leans
    double headTilt = 0;
    double lookX = 0, lookY = 0;
    double eyeOpen = 1;
    bool happyEyes = false;
    double mouthOpen = 0;
    double tailSwing = 0;
    QPointF leftPaw{118, 238};
    QPointF rightPaw{202, 238};
    Prop prop = Prop::none;
    QPointF propAt;
    double propAngle = 0;
    double checkProgress = 0;
    double readLine = -1;
    std::vector<Sparkle> sparkles;
    std::vector<Sparkle> dust;
    std::vector<std::pair<QPointF, double>> sleepLetters;  // position, opacity
};

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
double ease(double t) { return t * t * (3 - 2 * t); }
// Where t lies between a and b, 0 to 1.
double phase(double t, double a, double b) { return clamp01((t - a) / (b - a)); }
double wave(double t, double cycles = 1) { return std::sin(2 * pi * cycles * t); }

QPainterPath ellipse(double cx, double cy, double rx, double ry) {
    QPainterPath path;
    path.addEllipse(QPointF(cx, cy), rx, ry);
    return path;
}

QPainterPath capsule(QPointF from, QPointF to, double width) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    QPainterPath line(from);
    line.lineTo(to);
    return stroker.createStroke(line).simplified();
}

void fillWithOutline(QPainter& p, const QPainterPath& path, const QBrush& brush) {
    p.setPen(QPen(outline, 2.2));
    p.setBrush(brush);
    p.drawPath(path);
}

void drawSparkle(QPainter& p, const Sparkle& s) {
    if (s.alpha <= 0.01) return;
    QPainterPath star;
    const double r = s.size, w = s.size * 0.28;
    const QPointF c = s.centre;
    star.moveTo(c.x(), c.y() - r);
    star.quadTo(c.x() + w * 0.3, c.y() - w * 0.3, c.x() + r, c.y());
    star.quadTo(c.x() + w * 0.3, c.y() + w * 0.3, c.x(), c.y() + r);
    star.quadTo(c.x() - w * 0.3, c.y() + w * 0.3, c.x() - r, c.y());
    star.quadTo(c.x() - w * 0.3, c.y() - w * 0.3, c.x(), c.y() - r);
    QColor color = s.color;
    color.setAlphaF(static_cast<float>(s.alpha));
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(star);
}

void drawTail(QPainter& p, const Pose& pose) {
    p.save();
    p.translate(200, 258);
    p.rotate(pose.tailSwing);
    p.translate(-200, -258);
    QPainterPath tail;
    tail.moveTo(188, 268);
    tail.cubicTo(250, 262, 286, 214, 276, 160);
    tail.cubicTo(268, 112, 226, 86, 196, 104);
    tail.cubicTo(176, 116, 186, 146, 210, 142);
    tail.cubicTo(236, 140, 238, 176, 226, 206);
    tail.cubicTo(216, 232, 198, 244, 182, 246);
    tail.closeSubpath();
    QLinearGradient gradient(200, 90, 270, 260);
    gradient.setColorAt(0, furLight);
    gradient.setColorAt(0.55, fur);
    gradient.setColorAt(1, tailDark);
    fillWithOutline(p, tail, gradient);
    // A lighter stripe down the curl.
    QPainterPath stripe;
    stripe.moveTo(205, 118);
    stripe.cubicTo(240, 112, 262, 150, 258, 186);
    p.setPen(QPen(QColor(255, 255, 255, 70), 9, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(stripe);
    p.restore();
}

void drawEar(QPainter& p, double cx, double cy, double side) {
    QPainterPath ear;
    ear.moveTo(cx - 20 * side, cy + 24);
    ear.cubicTo(cx - 22 * side, cy - 4, cx - 8 * side, cy - 26, cx + 4 * side, cy - 30);
    ear.cubicTo(cx + 12 * side, cy - 14, cx + 20 * side, cy + 6, cx + 18 * side, cy + 24);
    ear.closeSubpath();
    fillWithOutline(p, ear, fur);
    QPainterPath inner;
    inner.moveTo(cx - 11 * side, cy + 18);
    inner.cubicTo(cx - 12 * side, cy + 2, cx - 4 * side, cy - 12, cx + 3 * side, cy - 16);
    inner.cubicTo(cx + 8 * side, cy - 6, cx + 11 * side, cy + 6, cx + 10 * side, cy + 18);
    inner.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(earInside);
    p.drawPath(inner);
}

void drawEyes(QPainter& p, const Pose& pose) {
    for (double side : {-1.0, 1.0}) {
        const double cx = centreX + side * 22, cy = 124;
        if (pose.happyEyes || pose.eyeOpen < 0.12) {
            QPainterPath arc;
            if (pose.happyEyes) {
                arc.moveTo(cx - 9, cy + 3);
                arc.quadTo(cx, cy - 8, cx + 9, cy + 3);
            } else {
                arc.moveTo(cx - 9, cy);
                arc.quadTo(cx, cy + 7, cx + 9, cy);
            }
            p.setPen(QPen(eye, 3.6, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            p.drawPath(arc);
            continue;
        }
        const double rx = 9.5, ry = 11.5 * pose.eyeOpen;
        const double ox = pose.lookX * 3.5, oy = pose.lookY * 3;
        p.setPen(Qt::NoPen);
        p.setBrush(eye);
        p.drawEllipse(QPointF(cx + ox, cy + oy), rx, ry);
        p.setBrush(Qt::white);
        if (pose.eyeOpen > 0.4) {
            p.drawEllipse(QPointF(cx + ox + 3.2, cy + oy - 4.2 * pose.eyeOpen), 3.4, 3.4 * pose.eyeOpen);
            p.drawEllipse(QPointF(cx + ox - 3.4, cy + oy + 4.5 * pose.eyeOpen), 1.5, 1.5);
        }
    }
}

void drawFace(QPainter& p, const Pose& pose) {
    // Muzzle, cheeks, nose and mouth.
    p.setPen(Qt::NoPen);
    p.setBrush(cream);
    p.drawEllipse(QPointF(centreX, 150), 30, 21);
    p.setBrush(blush);
    p.drawEllipse(QPointF(centreX - 38, 146), 10, 6.5);
    p.drawEllipse(QPointF(centreX + 38, 146), 10, 6.5);
    drawEyes(p, pose);
    QPainterPath nose;
    nose.moveTo(centreX - 6, 139);
    nose.quadTo(centreX, 136, centreX + 6, 139);
    nose.quadTo(centreX + 2, 146, centreX, 146.5);
    nose.quadTo(centreX - 2, 146, centreX - 6, 139);
    p.setBrush(eye);
    p.drawPath(nose);
    if (pose.mouthOpen > 0.05) {
        const double h = 4 + 12 * pose.mouthOpen;
        QPainterPath mouth;
        mouth.addEllipse(QPointF(centreX, 155 + h / 2), 5 + 4 * pose.mouthOpen, h / 2);
        p.setBrush(QColor(0x7A, 0x3B, 0x4F));
        p.drawPath(mouth);
        p.setBrush(QColor(0xF0, 0x8F, 0x9A));
        p.drawEllipse(QPointF(centreX, 155 + h * 0.75), 3.5 + 2 * pose.mouthOpen, h * 0.2);
    } else {
        QPainterPath mouth;
        mouth.moveTo(centreX - 8, 152);
        mouth.quadTo(centreX - 4, 157, centreX, 152.5);
        mouth.quadTo(centreX + 4, 157, centreX + 8, 152);
        p.setPen(QPen(eye, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(mouth);
    }
}

void drawMagnifier(QPainter& p, const Pose& pose) {
    const QPointF lens = pose.propAt;
    const QPointF grip = pose.rightPaw;
    p.setPen(QPen(QColor(0x4A, 0x3F, 0x9E), 9, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(lens + (grip - lens) * 0.45, grip);
    p.setBrush(QColor(0xDD, 0xE8, 0xFF, 110));
    p.setPen(QPen(QColor(0x4A, 0x3F, 0x9E), 7));
    p.drawEllipse(lens, 26, 26);
    p.setPen(QPen(QColor(255, 255, 255, 200), 4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(lens.x() - 17, lens.y() - 17, 34, 34), 100 * 16, 60 * 16);
}

void drawDocument(QPainter& p, const Pose& pose) {
    p.save();
    p.translate(pose.propAt);
    p.rotate(pose.propAngle);
    const QRectF page(-46, -38, 92, 76);
    p.setPen(QPen(QColor(0xC9, 0xC6, 0xEA), 2));
    p.setBrush(Qt::white);
    p.drawRoundedRect(page, 9, 9);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xEE, 0xE9, 0xFF));
    p.drawRoundedRect(QRectF(-46, -38, 92, 16), 9, 9);
    p.drawRect(QRectF(-46, -30, 92, 8));
    for (int line = 0; line < 4; ++line) {
        const double y = -12 + line * 12;
        const double width = line == 3 ? 38 : 58;
        const bool reading = pose.readLine >= line && pose.readLine < line + 1;
        p.setBrush(reading ? QColor(0xB9, 0xB2, 0xF5) : QColor(0xDE, 0xDB, 0xF2));
        p.drawRoundedRect(QRectF(-34, y - 2.5, width, 5), 2.5, 2.5);
    }
    if (pose.checkProgress > 0) {
        // The check mark drawn stroke by stroke.
        QPainterPath check;
        check.moveTo(16, 10);
        check.lineTo(24, 19);
        check.lineTo(40, -4);
        QPainterPath partial;
        const double length = check.length() * clamp01(pose.checkProgress);
        double travelled = 0;
        partial.moveTo(check.elementAt(0).x, check.elementAt(0).y);
        for (int i = 1; i < check.elementCount(); ++i) {
            const QPointF a(check.elementAt(i - 1).x, check.elementAt(i - 1).y);
            const QPointF b(check.elementAt(i).x, check.elementAt(i).y);
            const double segment = std::hypot(b.x() - a.x(), b.y() - a.y());
            if (travelled + segment >= length) {
                partial.lineTo(a + (b - a) * ((length - travelled) / segment));
                break;
            }
            partial.lineTo(b);
            travelled += segment;
        }
        p.setPen(QPen(QColor(0x37, 0x71, 0x54), 6.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(partial);
    }
    p.restore();
}

void drawBroom(QPainter& p, const Pose& pose) {
    p.save();
    p.translate(pose.propAt);
    p.rotate(pose.propAngle);
    // The handle runs up from the bristles, which sit at the origin.
    p.setPen(QPen(QColor(0x9A, 0x63, 0x3A), 7, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0, -4), QPointF(0, -150));
    QPainterPath bristles;
    bristles.moveTo(-9, -6);
    bristles.lineTo(9, -6);
    bristles.lineTo(24, 30);
    bristles.quadTo(0, 36, -24, 30);
    bristles.closeSubpath();
    QLinearGradient straw(0, -6, 0, 32);
    straw.setColorAt(0, QColor(0xE3, 0xB0, 0x5B));
    straw.setColorAt(1, QColor(0xC9, 0x8A, 0x2B));
    p.setPen(QPen(QColor(0xA8, 0x70, 0x22), 1.8));
    p.setBrush(straw);
    p.drawPath(bristles);
    p.setPen(QPen(QColor(0xA8, 0x70, 0x22, 160), 1.4));
    for (int i = -2; i <= 2; ++i) p.drawLine(QPointF(i * 3.0, 0), QPointF(i * 8.0, 28));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x57, 0x52, 0xC5));
    p.drawRoundedRect(QRectF(-11, -10, 22, 7), 3, 3);
    p.restore();
}

void drawCharacter(QPainter& p, const Pose& pose) {
    // Ground shadow.
    QRadialGradient shadow(QPointF(centreX, 290), 80);
    shadow.setColorAt(0, QColor(0x30, 0x2E, 0x45, 48));
    shadow.setColorAt(1, QColor(0x30, 0x2E, 0x45, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.save();
    p.translate(centreX, 290);
    p.scale(1.0, 0.16);
    p.drawEllipse(QPointF(0, 0), 86 - pose.bob * 0.6, 86 - pose.bob * 0.6);
    p.restore();

    for (const Sparkle& puff : pose.dust) {
        QColor color = QColor(0xC9, 0xC6, 0xEA);
        color.setAlphaF(static_cast<float>(puff.alpha));
        p.setBrush(color);
        p.drawEllipse(puff.centre, puff.size, puff.size * 0.8);
    }

    p.save();
    p.translate(0, pose.bob);
    p.translate(centreX, 280);
    p.rotate(pose.lean);
    p.translate(-centreX, -280);

    drawTail(p, pose);

    // Feet and body.
    fillWithOutline(p, ellipse(centreX - 30, 280, 20, 9.5), furShade);
    fillWithOutline(p, ellipse(centreX + 30, 280, 20, 9.5), furShade);
    QLinearGradient bodyFill(centreX, 160, centreX, 285);
    bodyFill.setColorAt(0, furLight);
    bodyFill.setColorAt(1, fur);
    fillWithOutline(p, ellipse(centreX, 222, 60, 62), bodyFill);
    p.setPen(Qt::NoPen);
    p.setBrush(cream);
    p.drawEllipse(QPointF(centreX, 236), 36, 42);

    // Head, tilted about the neck.
    p.save();
    p.translate(centreX, 172);
    p.rotate(pose.headTilt);
    p.translate(-centreX, -172);
    drawEar(p, centreX - 36, 82, -1);
    drawEar(p, centreX + 36, 82, 1);
    QLinearGradient headFill(centreX, 70, centreX, 186);
    headFill.setColorAt(0, furLight);
    headFill.setColorAt(1, fur);
    fillWithOutline(p, ellipse(centreX, 130, 58, 54), headFill);
    drawFace(p, pose);
    p.restore();

    if (pose.prop == Prop::document) drawDocument(p, pose);
    if (pose.prop == Prop::broom) drawBroom(p, pose);

    // Arms from the shoulders to the paws.
    const QPointF leftShoulder(centreX - 40, 196), rightShoulder(centreX + 40, 196);
    const QPainterPath leftArm = capsule(leftShoulder, pose.leftPaw, 17);
    const QPainterPath rightArm = capsule(rightShoulder, pose.rightPaw, 17);
    fillWithOutline(p, leftArm, fur);
    fillWithOutline(p, rightArm, fur);
    fillWithOutline(p, ellipse(pose.leftPaw.x(), pose.leftPaw.y(), 10, 10), furLight);
    if (pose.prop == Prop::magnifier) drawMagnifier(p, pose);
    fillWithOutline(p, ellipse(pose.rightPaw.x(), pose.rightPaw.y(), 10, 10), furLight);
    p.restore();

    for (const Sparkle& sparkle : pose.sparkles) drawSparkle(p, sparkle);
    QFont letters(QStringLiteral("Inter"));
    letters.setPixelSize(26);
    letters.setWeight(QFont::Bold);
    p.setFont(letters);
    for (const auto& [position, opacity] : pose.sleepLetters) {
        if (opacity <= 0.01) continue;
        // Readable on light and dark backgrounds alike.
        QColor color(0x84, 0x77, 0xE6);
        color.setAlphaF(static_cast<float>(opacity));
        p.setPen(color);
        p.drawText(position, QStringLiteral("z"));
    }
}

// Poses

Pose welcome(double t) {
    Pose pose;
    const double hop = phase(t, 0.0, 0.16);
    pose.bob = -16 * std::sin(pi * hop);
    const double raise = ease(phase(t, 0.08, 0.2));
    const double lower = ease(phase(t, 0.78, 0.95));
    const double swing = 20 * wave(phase(t, 0.2, 0.78), 2.5) * (1 - lower);
    const double angle = (20 + 125 * raise - 125 * lower + swing) * pi / 180;
    const QPointF shoulder(centreX + 40, 196);
    pose.rightPaw = shoulder + QPointF(std::sin(angle) * 46, std::cos(angle) * 46);
    pose.leftPaw = QPointF(120, 240);
    pose.headTilt = 7 * raise * (1 - lower) + 3 * lower;
    pose.tailSwing = 7 * wave(t, 2);
    pose.mouthOpen = 0.45 * raise * (1 - lower) + 0.2 * lower;
    pose.eyeOpen = 1 - 0.9 * std::max(0.0, 1 - std::abs(t - 0.55) / 0.04);
    pose.lookX = 0.25 * raise;
    for (int i = 0; i < 3; ++i) {
        const double local = phase(t, 0.25 + i * 0.14, 0.55 + i * 0.14);
        pose.sparkles.push_back(
            {QPointF(252 + i * 14 - local * 10, 98 - i * 16 - local * 16), 9.0 - i * 2, std::sin(pi * local)});
    }
    return pose;
}

Pose searchFiles(double t) {
    Pose pose;
    pose.prop = Prop::magnifier;
    pose.propAt = QPointF(214 + 26 * wave(t), 176 + 10 * wave(t, 2));
    pose.rightPaw = pose.propAt + QPointF(18, 40);
    pose.leftPaw = QPointF(124, 238);
    pose.lookX = 0.9 * wave(t);
    pose.lookY = 0.2;
    pose.headTilt = 5 * wave(t);
    pose.bob = -2 * (1 + wave(t, 2));
    pose.tailSwing = 6 * wave(t);
    pose.eyeOpen = 1;
    return pose;
}

Pose reviewFiles(double t) {
    Pose pose;
    pose.prop = Prop::document;
    pose.propAt = QPointF(centreX, 226);
    pose.propAngle = -4;
    pose.leftPaw = QPointF(116, 246);
    pose.rightPaw = QPointF(204, 246);
    const double reading = phase(t, 0.05, 0.6);
    pose.readLine = reading < 1 ? reading * 4 : -1;
    pose.lookY = reading < 1 ? 0.9 : 0.2 * (1 - phase(t, 0.6, 0.7));
    pose.lookX = reading < 1 ? -0.7 + 1.4 * std::fmod(reading * 4, 1.0) : 0;
    pose.checkProgress = ease(phase(t, 0.62, 0.8));
    const double cheer = phase(t, 0.8, 1.0);
    pose.bob = -10 * std::sin(pi * phase(t, 0.8, 0.92));
    pose.mouthOpen = 0.35 * ease(phase(t, 0.78, 0.86));
    pose.headTilt = -3 + 6 * ease(cheer);
    pose.tailSwing = 5 * wave(t, 1.5);
    pose.sparkles.push_back({QPointF(236, 172), 10, ease(phase(t, 0.8, 0.9))});
    pose.sparkles.push_back({QPointF(250, 196), 6, ease(phase(t, 0.85, 0.95))});
    return pose;
}

Pose cleaning(double t) {
    Pose pose;
    pose.prop = Prop::broom;
    const double sweep = wave(t);
    pose.propAngle = 30 + 16 * sweep;
    pose.propAt = QPointF(104 + 18 * sweep, 258);
    // Both paws hold the handle.
    const double a = pose.propAngle * pi / 180;
    const QPointF along(std::sin(a), -std::cos(a));
    pose.leftPaw = pose.propAt + along * 70;
    pose.rightPaw = pose.propAt + along * 104;
    pose.lean = -3 * sweep;
    pose.headTilt = -6 + 3 * sweep;
    pose.bob = -3 * std::abs(wave(t));
    pose.lookX = -0.5;
    pose.lookY = 0.5;
    pose.tailSwing = -5 * sweep;
    for (int i = 0; i < 4; ++i) {
        const double local = std::fmod(t + i * 0.25, 1.0);
        pose.dust.push_back(
            {QPointF(92 + i * 11 - local * 30, 282 - local * 26), 5 + 5 * local, 0.7 * std::sin(pi * local)});
    }
    for (int i = 0; i < 2; ++i) {
        const double local = std::fmod(t + i * 0.5, 1.0);
        pose.sparkles.push_back({QPointF(64 + i * 34, 232 - i * 30 - 10 * local), 7.0 - i, std::sin(pi * local)});
    }
    return pose;
}

Pose resting(double t) {
    Pose pose;
    const double stretch = std::sin(pi * phase(t, 0.08, 0.5));
    pose.mouthOpen = 0.95 * std::sin(pi * phase(t, 0.12, 0.45));
    pose.eyeOpen = 1 - ease(phase(t, 0.15, 0.62));
    const QPointF leftUp(96, 112), rightUp(224, 112), leftRest(136, 232), rightRest(184, 232);
    pose.leftPaw = leftRest + (leftUp - leftRest) * stretch;
    pose.rightPaw = rightRest + (rightUp - rightRest) * stretch;
    pose.headTilt = 9 * ease(phase(t, 0.45, 0.8));
    pose.bob = 3 * ease(phase(t, 0.5, 0.9)) - 6 * stretch;
    pose.tailSwing = -8 * ease(phase(t, 0.4, 0.9));
    // Two letters rise and stay.
    for (int i = 0; i < 2; ++i) {
        const double local = ease(phase(t, 0.6 + i * 0.12, 0.9 + i * 0.06));
        pose.sleepLetters.push_back({QPointF(222 + i * 20, 92 - i * 24 - 14 * local), local});
    }
    return pose;
}

}  // namespace

std::vector<Movie> movies() {
    return {
        {QStringLiteral("welcome"), false, 48, 50},         {QStringLiteral("search-files-v1"), true, 40, 50},
        {QStringLiteral("review-files-v1"), false, 48, 50}, {QStringLiteral("cleaning"), true, 32, 50},
        {QStringLiteral("resting"), false, 48, 50},
    };
}

QImage frame(const QString& resourceName, double progress, int side) {
    Pose pose;
    if (resourceName == QLatin1String("welcome")) pose = welcome(progress);
    if (resourceName == QLatin1String("search-files-v1")) pose = searchFiles(progress);
    if (resourceName == QLatin1String("review-files-v1")) pose = reviewFiles(progress);
    if (resourceName == QLatin1String("cleaning")) pose = cleaning(progress);
    if (resourceName == QLatin1String("resting")) pose = resting(progress);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(side / 320.0, side / 320.0);
    drawCharacter(painter, pose);
    return image;
}

}  // namespace sorvel::MascotArtwork
