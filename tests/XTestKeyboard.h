#pragma once

// Presses and releases keys on an X display through the XTEST extension, from a connection of
// its own that stays open for the injector's life (the server forgets injected keys of a closed
// client). Keys are named by their X key symbol names: "a", "Control_L", "F13", "KP_5". The
// display's keys stop repeating while held, so a key held down however long types once.

#include <string>

namespace tezmo::test
{

class XTestKeyboard
{
public:
    explicit XTestKeyboard (const std::string& displayName);
    ~XTestKeyboard();   // releases every key still held

    bool isOpen() const noexcept    { return display != nullptr; }

    // False when the key symbol is unknown. A symbol without a key on the server's keyboard is
    // given a spare key first. Returns once the server has processed the event.
    bool press (const char* keySymName)     { return send (keySymName, true); }
    bool release (const char* keySymName)   { return send (keySymName, false); }

private:
    bool send (const char* keySymName, bool down);
    int addToKeyboard (unsigned long keySym);

    void* display = nullptr;
    unsigned char held[32] {};
};

} // namespace tezmo::test
