#include "XTestKeyboard.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace tezmo::test
{

namespace
{
    ::Display* asDisplay (void* d)   { return static_cast<::Display*> (d); }
}

XTestKeyboard::XTestKeyboard (const std::string& displayName)
{
    auto* d = XOpenDisplay (displayName.c_str());
    if (d == nullptr)
        return;

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (! XTestQueryExtension (d, &eventBase, &errorBase, &major, &minor))
    {
        XCloseDisplay (d);
        return;
    }

    // A key held while a slow window comes up would otherwise repeat after the server's delay
    // (about 660 ms) and type its character again: on this display of the test's own, keys
    // never repeat, however busy the machine.
    XKeyboardControl control {};
    control.auto_repeat_mode = AutoRepeatModeOff;
    XChangeKeyboardControl (d, KBAutoRepeatMode, &control);
    XSync (d, False);

    display = d;
}

// Gives the key symbol a key of its own (the server's default layout lacks keys such as F13),
// on a key code that has no symbols yet. 0 when there is none left.
int XTestKeyboard::addToKeyboard (unsigned long keySym)
{
    auto* d = asDisplay (display);
    int minCode = 0, maxCode = 0, symsPerCode = 0;
    XDisplayKeycodes (d, &minCode, &maxCode);

    auto* map = XGetKeyboardMapping (d, (KeyCode) minCode, maxCode - minCode + 1, &symsPerCode);
    if (map == nullptr)
        return 0;

    int freeCode = 0;
    for (int code = maxCode; code >= minCode && freeCode == 0; --code)
    {
        bool unused = true;
        for (int i = 0; i < symsPerCode; ++i)
            unused = unused && map[(code - minCode) * symsPerCode + i] == NoSymbol;
        if (unused)
            freeCode = code;
    }
    XFree (map);

    if (freeCode == 0)
        return 0;

    KeySym syms[] = { (KeySym) keySym };
    XChangeKeyboardMapping (d, freeCode, 1, syms, 1);
    XSync (d, False);
    return freeCode;
}

XTestKeyboard::~XTestKeyboard()
{
    if (display == nullptr)
        return;

    for (int code = 0; code < 256; ++code)
        if ((held[code >> 3] & (1 << (code & 7))) != 0)
            XTestFakeKeyEvent (asDisplay (display), (unsigned int) code, False, CurrentTime);

    XSync (asDisplay (display), False);
    XCloseDisplay (asDisplay (display));
}

bool XTestKeyboard::send (const char* keySymName, bool down)
{
    if (display == nullptr)
        return false;

    const auto sym = XStringToKeysym (keySymName);
    if (sym == NoSymbol)
        return false;

    auto code = XKeysymToKeycode (asDisplay (display), sym);
    if (code == 0)
        code = (KeyCode) addToKeyboard (sym);
    if (code == 0)
        return false;

    XTestFakeKeyEvent (asDisplay (display), code, down ? True : False, CurrentTime);
    XSync (asDisplay (display), False);

    if (down)
        held[code >> 3] = (unsigned char) (held[code >> 3] | (1 << (code & 7)));
    else
        held[code >> 3] = (unsigned char) (held[code >> 3] & ~(1 << (code & 7)));

    return true;
}

} // namespace tezmo::test
