#pragma once
// A window's control by its object name, as the window's table of controls names it; a
// failure of the test (and nullptr) when the window has none of that name and type.

#include <gtest/gtest.h>

#include <QObject>
#include <QString>

namespace orvex::test {

template <typename T>
T* ChildNamed(const QObject* window, const char* name) {
    T* w = window->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

}  // namespace orvex::test
