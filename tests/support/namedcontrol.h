#pragma once

#include <gtest/gtest.h>

#include <QObject>
#include <QString>

// The control a window holds under its designer name (its objectName), searched among all its
// descendants; the test fails when there is none.
template <class T>
T* namedControl(const QObject& window, const char* name) {
    T* control = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << "no control named " << name;
    return control;
}
