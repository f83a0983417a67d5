/*
 * Builds and fills two groups of flight card views: the 320-wide row for one side of the flight
 * and the strip at the top. Making and filling are separate steps: the make functions create the
 * children once, with first frames and an integer tag, and the fill functions find them again by
 * tag and set their texts, images, colours and frames. A row may be filled again for another
 * flight, so what one flight hides, moves or aligns has to be set for the next as well.
 * fillCardRow uses the views it finds without a null check, so makeCardRow must have run on the
 * same widget before it; fillCardStrip checks each view.
 */
#include "details/flightcardviews.h"

#include <algorithm>

#include "core/flightobject.h"
#include "platform/foundation/strings.h"
#include "platform/ui/imageview.h"
#include "platform/ui/view.h"

namespace jl::details {
namespace {

const QColor kStripText(49, 44, 44);
const QColor kBaggageBlue(37, 87, 182);

using details::known;

// Gives the width the text takes in the system font, cut off at maxWidth: a text 130 wide with a
// limit of 90 gives 90. Size and weight must be those of the label that shows the text, or the
// frame computed from the result will not fit it.
int measured(const QString& text, double size, bool bold, int maxWidth) {
    return std::min(maxWidth, ui::sizeWithFont(text, ui::systemFont(size, bold)).width());
}

// Tags inside a card row.
enum CardTag {
    // The values run on from 301 to 323, clear of the strip's own tag 111 and its labels' 200 to
    // 205. Keep new tags unique, since the fill functions find a view by its number alone.
    kCardBackground = 301,
    kCardTitle,
    kCardDetail,
    kCardDay,
    kCardAirport,
    kCardCode,
    kCardStamp,
    kCardStatusWord,
    kCardEstimated,
    kCardSideImage,
    kCardScheduledWord,
    kCardScheduled,
    kCardOvernight,
    kCardTerminalWord,
    kCardTerminal,
    kCardGateWord,
    kCardGate,
    kCardBaggageWord,
    kCardClaim,
    kCardDelayTime,
    kCardDelayWord,
    kCardStrip,
    kCardStripText,
};

// Returns the view in its own type, so that a call can wrap the creation of a label and still go
// on to label setters such as the font fitting.
template <class T>
T* tagged(T* view, int tag) {
    ui::setTag(view, tag);
    return view;
}

}  // namespace

ui::Label* label(QWidget* parent, const QRect& frame, double size, bool bold, const QColor& colour,
                 const QString& text, ui::TextAlignment align) {
    auto* l = new ui::Label(frame, size, bold, colour, parent);
    l->setTextAlignment(align);
    l->setText(text);
    return l;
}

// The views of a card row, made once per row kind; fillCard shows a flight in them.
void makeCardRow(QWidget* v) {
    auto image = [v](const QRect& frame, int tag) {
        return tagged(new ui::ImageView(frame, QString(), v), tag);
    };
    // The background is made first because Qt stacks later siblings above earlier ones; made
    // later, it would cover the texts.
    image(QRect(0, 0, 320, 145), kCardBackground);
    tagged(label(v, QRect(12, 2, 90, 20), 13, true, Qt::white, QString()), kCardTitle);
    tagged(label(v, QRect(100, 2, 110, 20), 12, false, QColor(214, 226, 245), QString()),
           kCardDetail)
        ->setAdjustsFontSizeToFitWidth(true, 9);
    tagged(
        label(v, QRect(212, 2, 96, 20), 12, false, Qt::white, QString(), ui::TextAlignment::Right),
        kCardDay);
    tagged(label(v, QRect(12, 24, 238, 20), 14, true, Qt::white, QString()), kCardAirport)
        ->setAdjustsFontSizeToFitWidth(true, 10);
    tagged(
        label(v, QRect(253, 24, 55, 20), 12, false, Qt::white, QString(), ui::TextAlignment::Right),
        kCardCode)
        ->setAdjustsFontSizeToFitWidth(true, 8);
    // The stamp lies under the texts, so that terminal and gate stay readable.
    image(QRect(0, 0, kStampWidth, kStampHeight), kCardStamp);
    tagged(label(v, QRect(12, 52, 95, 16), 12, false, Qt::darkGray, QString()), kCardStatusWord);
    tagged(label(v, QRect(12, 68, 100, 24), 18, true, Qt::black, QString()), kCardEstimated)
        ->setAdjustsFontSizeToFitWidth(true, 12);
    // Shares its place with the status word and the estimated time above. fillCardRow shows either
    // that pair or this image.
    image(QRect(18, 54, 40, 40), kCardSideImage);
    tagged(label(v, QRect(115, 52, 100, 16), 12, false, Qt::darkGray,
                 tr_(QStringLiteral("Scheduled"))),
           kCardScheduledWord);
    tagged(label(v, QRect(115, 68, 100, 24), 18, true, Qt::darkGray, QString()), kCardScheduled)
        ->setAdjustsFontSizeToFitWidth(true, 12);
    image(QRect(92, 50, 20, 20), kCardOvernight)->setImageNamed(QStringLiteral("overnight.png"));
    // Both words are made in the same place, and so are both values below. fillCardRow gives them
    // their lines once it knows which of them the flight has.
    for (int tag : {kCardTerminalWord, kCardGateWord})
        tagged(label(v, QRect(224, 64, 60, 17), 12, false, Qt::darkGray, QString()), tag);
    for (int tag : {kCardTerminal, kCardGate})
        tagged(label(v, QRect(260, 64, 50, 17), 14, true, Qt::black, QString()), tag)
            ->setAdjustsFontSizeToFitWidth(true, 9);
    tagged(label(v, QRect(150, 108, 110, 17), 12, false, kBaggageBlue,
                 tr_(QStringLiteral("Baggage")), ui::TextAlignment::Right),
           kCardBaggageWord);
    tagged(label(v, QRect(264, 108, 46, 17), 14, true, kBaggageBlue, QString()), kCardClaim);
    // The two delay labels overlap until fillCardRow puts the word beside the time or hides the
    // time.
    tagged(label(v, QRect(12, 98, 100, 18), 13, true, Qt::black, QString()), kCardDelayTime);
    tagged(label(v, QRect(12, 98, 100, 18), 12, false, Qt::black, QString()), kCardDelayWord);
    // The text is a child of the strip image, so hiding the image hides the text with it.
    auto* strip = image(QRect(12, 122, 96, 16), kCardStrip);
    tagged(label(strip, QRect(0, 0, 96, 16), 10, true, Qt::white, QString(),
                 ui::TextAlignment::Center),
           kCardStripText);
}

void fillCardRow(QWidget* v, const CardSide& c, const QString& backgroundPrefix) {
    auto l = [v](int tag) { return ui::viewWithTag<ui::Label>(v, tag); };
    auto img = [v](int tag) { return ui::viewWithTag<ui::ImageView>(v, tag); };
    auto show = [](QWidget* w, bool on) { w->setVisible(on); };

    img(kCardBackground)->setImageNamed(backgroundPrefix + c.backgroundImage(false));
    // Header line.
    const int titleWidth = measured(c.headerTitle, 13, true, 90);
    // The detail starts 8 after the title and ends at 212, where the day begins, whatever the
    // title's width. A title 50 wide puts the detail at 70 with a width of 142.
    ui::setFrame(l(kCardTitle), QRect(12, 2, titleWidth, 20));
    l(kCardTitle)->setText(c.headerTitle);
    // The test is for null, not empty: an empty detail that is not null leaves its label shown but
    // blank.
    show(l(kCardDetail), !c.headerDetail.isNull());
    ui::setFrame(l(kCardDetail), QRect(12 + titleWidth + 8, 2, 200 - titleWidth - 8, 20));
    l(kCardDetail)->setText(c.headerDetail);
    l(kCardDay)->setText(c.day);
    // Airport line.
    l(kCardAirport)->setText(c.airportName);
    l(kCardCode)->setText(c.airportCode);
    // Stamp.
    show(img(kCardStamp), c.stamp.has_value());
    // Position and image are read only when there is a stamp. Without one the view keeps its old
    // values, which is harmless while it is hidden.
    if (c.stamp) {
        ui::setFrame(img(kCardStamp), QRect(*c.stamp, QSize(kStampWidth, kStampHeight)));
        img(kCardStamp)->setImageNamed(c.stampImage);
    }
    // Time block.
    show(l(kCardStatusWord), c.hasEstimate);
    // The estimate and the side image are alternatives in the same place, so the two visibilities
    // must stay opposite.
    show(l(kCardEstimated), c.hasEstimate);
    show(img(kCardSideImage), !c.hasEstimate);
    l(kCardStatusWord)->setText(c.statusWord);
    l(kCardEstimated)->setText(c.estimated);
    if (!c.hasEstimate) img(kCardSideImage)->setImageNamed(c.sideImage());
    l(kCardScheduled)->setText(c.scheduled);
    show(img(kCardOvernight), c.overnight);

    // Terminal and gate, one under the other, each only when known.
    int y = 64;
    // The two arrays run in parallel: entry i of the texts belongs to entry i of the tags. The
    // pointers refer to strings inside c and serve only during this call.
    const std::pair<const char*, const QString*> lines[] = {{"Terminal", &c.terminal},
                                                            {"Gate", &c.gate}};
    const int tags[][2] = {{kCardTerminalWord, kCardTerminal}, {kCardGateWord, kCardGate}};
    for (int i = 0; i < 2; ++i) {
        ui::Label* word = l(tags[i][0]);
        ui::Label* value = l(tags[i][1]);
        const bool on = !lines[i].second->isNull();
        show(word, on);
        show(value, on);
        // An unknown entry does not move y, so a gate without a terminal takes the first line at
        // 64. With both known, the gate stands at 81.
        if (!on) continue;
        const QString text = tr_(QLatin1String(lines[i].first));
        // The word is translated before it is measured, because its width decides where the value
        // begins. A word 50 wide puts the value at 279 with 31 left up to the right limit of 310.
        const int w = measured(text, 12, false, 60);
        ui::setFrame(word, QRect(224, y, w, 17));
        word->setText(text);
        ui::setFrame(value, QRect(224 + w + 5, y, 310 - (224 + w + 5), 17));
        value->setText(*lines[i].second);
        y += 17;
    }
    show(l(kCardBaggageWord), !c.claim.isNull());
    show(l(kCardClaim), !c.claim.isNull());
    l(kCardClaim)->setText(c.claim);

    // Delay line.
    ui::Label* time = l(kCardDelayTime);
    ui::Label* word = l(kCardDelayWord);
    time->setTextColor(c.delayColour);
    word->setTextColor(c.delayColour);
    word->setText(c.delayWord);
    // With a time, the word follows it at a distance of 3: a time 40 wide puts the word at 55.
    // Without one, the word stands alone in a fixed frame.
    if (known(c.delayTime)) {
        const int w = measured(c.delayTime, 13, true, 100);
        show(time, true);
        ui::setFrame(time, QRect(12, 98, w, 18));
        time->setText(c.delayTime);
        ui::setFrame(word, QRect(12 + w + 3, 98, 100, 18));
        // Set in both branches, since the label keeps the alignment that the previous flight gave
        // it.
        word->setTextAlignment(ui::TextAlignment::Left);
    } else {
        show(time, false);
        // Centred under the estimated time, or under the scheduled one.
        ui::setFrame(word, c.hasEstimate ? QRect(12, 98, 100, 18) : QRect(115, 98, 100, 18));
        word->setTextAlignment(c.hasEstimate ? ui::TextAlignment::Center : ui::TextAlignment::Left);
    }
    show(word, !c.delayWord.isEmpty());

    // Delay strip.
    ui::ImageView* strip = img(kCardStrip);
    // Image and text are left alone when there is no strip, as both are then hidden.
    show(strip, c.strip != CardSide::Strip::None);
    if (c.strip != CardSide::Strip::None) {
        strip->setImageNamed(c.stripImage());
        l(kCardStripText)->setText(c.stripText);
    }
}

// Makes the strip with empty texts; they appear with the first fillCardStrip. The two images take
// 55 and 7 of its height of 65, one under the other.
QWidget* makeCardStrip(QWidget* parent) {
    auto* strip = new ui::View(QRect(0, 0, 320, kCardStripHeight), parent);
    ui::setTag(strip, kCardStripTag);
    new ui::ImageView(QRect(0, 0, 320, kCardStripImageHeight), QStringLiteral("topstrip.png"),
                      strip);
    new ui::ImageView(QRect(0, kCardStripImageHeight, 320, kCardShadowHeight),
                      QStringLiteral("shadow.png"), strip);
    // Clicks pass through the strip and its children to whatever lies beneath.
    strip->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto shadowed = [strip](const QRect& frame, double size, bool bold, int tag) {
        auto* l = label(strip, frame, size, bold, kStripText, QString());
        l->setShadow(Qt::white, QPoint(1, 1));
        ui::setTag(l, tag);
    };
    shadowed(QRect(10, 6, 205, 20), 15, true, kStripRouteTag);
    ui::viewWithTag<ui::Label>(strip, kStripRouteTag)->setAdjustsFontSizeToFitWidth(true, 10);
    shadowed(QRect(10, 28, 205, 18), 12, false, kStripFlightTag);

    auto* word = label(strip, QRect(240, 5, 60, 20), 12, false, Qt::black, QString());
    word->setAdjustsFontSizeToFitWidth(true, 8);
    ui::setTag(word, kStripDelayWordTag);
    // The width of 0 keeps the time out of sight until fillCardStrip measures a text for it.
    auto* time = label(strip, QRect(240, 5, 0, 20), 13, true, Qt::black, QString());
    time->setAdjustsFontSizeToFitWidth(true, 8);
    ui::setTag(time, kStripDelayTimeTag);
    auto* arrow = new ui::ImageView(QRect(219, 23, 94, 40), QStringLiteral("bluearrow.png"), strip);
    ui::setTag(arrow, kStripArrowTag);
    // The status text lies inside the arrow image, so its frame counts from the arrow's corner and
    // it moves with the arrow.
    auto* status = label(arrow, QRect(6, 4, 78, 24), 12, true, Qt::white, QString(),
                         ui::TextAlignment::Center);
    status->setAdjustsFontSizeToFitWidth(true, 8);
    ui::setTag(status, kStripStatusTextTag);
    return strip;
}

void fillCardStrip(QWidget* strip, FlightObject& flight) {
    if (!strip) return;
    const CardStrip s = cardStrip(flight);
    auto* route = ui::viewWithTag<ui::Label>(strip, kStripRouteTag);
    if (route && !s.routeLine.isNull()) route->setText(s.routeLine);
    if (auto* f = ui::viewWithTag<ui::Label>(strip, kStripFlightTag)) f->setText(s.flightLine);

    auto* word = ui::viewWithTag<ui::Label>(strip, kStripDelayWordTag);
    auto* time = ui::viewWithTag<ui::Label>(strip, kStripDelayTimeTag);
    // Stays at 240 unless a delay time pushes the texts further left.
    int delayLeft = 240;  // where the delay texts begin
    if (word && time) {
        const int w1 = measured(s.delayWord, 12, false, 50);
        word->setTextColor(s.delayColour);
        time->setTextColor(s.delayColour);
        word->setText(s.delayWord);
        if (known(s.delayTime)) {
            // The texts are set from the right edge at 305 leftwards, word first. A word 40 wide
            // starts at 265, and a time 50 wide before it at 212, which becomes delayLeft.
            ui::setFrame(word, QRect(305 - w1, 5, w1, 20));
            word->setTextAlignment(ui::TextAlignment::Right);
            const int w2 = measured(s.delayTime, 13, true, 60);
            ui::setFrame(time, QRect(305 - w1 - 3 - w2, 5, w2, 20));
            delayLeft = 305 - w1 - 3 - w2;
            time->setTextAlignment(ui::TextAlignment::Left);
            time->setText(s.delayTime);
        } else {
            // Without a time the word gets back the frame it was made with, and the time is
            // emptied so that an earlier flight's value does not remain.
            ui::setFrame(word, QRect(240, 5, 60, 20));
            word->setTextAlignment(ui::TextAlignment::Center);
            time->setText(QString());
        }
    }
    // The route line gives way to the delay texts beside it.
    if (route) ui::setFrame(route, QRect(10, 6, std::max(120, delayLeft - 16), 20));
    if (auto* arrow = ui::viewWithTag<ui::ImageView>(strip, kStripArrowTag))
        arrow->setImageNamed(s.arrowImage());
    if (auto* status = ui::viewWithTag<ui::Label>(strip, kStripStatusTextTag))
        status->setText(s.statusText);
}

}  // namespace jl::details
