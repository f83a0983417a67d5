#pragma once
#include <QStringList>
#include <QWidget>

#include "platform/ui/viewcontroller.h"

// Screens the detail screen opens that other parts of the application build
// later. Each shows its class name and what it was given, so every road through
// the detail screen leads somewhere.
namespace jl::details {

// Fills `view` with a plain pane: the class name and one line per given value.
void fillPlaceholder(QWidget* view, const QString& className, const QStringList& lines);

class NeighbourScreen : public ui::ViewController {
    Q_OBJECT
public:
    NeighbourScreen(const QString& className, const QStringList& lines, QObject* parent = nullptr)
        : ui::ViewController(parent), className_(className), lines_(lines) {}
    QString className() const { return className_; }
    QStringList lines() const { return lines_; }
    void viewDidLoad() override;

private:
    QString className_;
    QStringList lines_;
};

}  // namespace jl::details
