#pragma once

#include <QGroupBox>
#include <QHBoxLayout>
#include <QString>
#include <QVBoxLayout>

#include <array>

/** \brief The name of window key k: "L1" to "L5" for 0 to 4, "R1" to "R5" for 5 to 9. */
inline QString WindowKeyName(int key)
{
    return QStringLiteral("%1%2").arg(key < 5 ? QLatin1Char('L') : QLatin1Char('R')).arg(key % 5 + 1);
}

/** \brief The left and right group of the ten window keys, one control per key, side by side in `Row`. */
template <typename Control> struct WindowKeyGroups
{
    QGroupBox* Left = nullptr;
    QGroupBox* Right = nullptr;
    QHBoxLayout* Row = nullptr; //!< no parent yet: the dialog places it
    std::array<Control*, 10> Keys{};
};

/** \brief Makes the two groups of a window-key dialog with a control named "key" + key name for each key. */
template <typename Control> WindowKeyGroups<Control> CreateWindowKeyGroups(QWidget* dialog)
{
    WindowKeyGroups<Control> g;
    g.Left = new QGroupBox(dialog);
    g.Right = new QGroupBox(dialog);
    auto* left = new QVBoxLayout(g.Left);
    auto* right = new QVBoxLayout(g.Right);
    for (int k = 0; k < 10; ++k) {
        auto* c = new Control(k < 5 ? g.Left : g.Right);
        c->setObjectName(QStringLiteral("key") + WindowKeyName(k));
        (k < 5 ? left : right)->addWidget(c);
        g.Keys[static_cast<std::size_t>(k)] = c;
    }
    g.Row = new QHBoxLayout;
    g.Row->addWidget(g.Left);
    g.Row->addWidget(g.Right);
    return g;
}
