#include "KeyState.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <unistd.h>

namespace tezmo::platform
{

namespace
{
    // The framework's key codes on X11 are key symbols cut to their low byte, with a flag for
    // the keys whose symbols lie in the 0xff00 block (function, cursor and keypad keys).
    constexpr int extendedKeyFlag = 0x10000000;

    KeySym keySymForKeyCode (int keyCode)
    {
        if ((keyCode & extendedKeyFlag) != 0)
            return (KeySym) (0xff00 | (keyCode & 0xff));

        switch (keyCode)
        {
            case 8: case 9: case 13: case 27:   // backspace, tab, return, escape
                return (KeySym) (0xff00 | keyCode);
            default:
                break;
        }

        if (keyCode > 0 && keyCode < 0x100)
            return (KeySym) juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) keyCode);

        return NoSymbol;
    }

    class X11KeyState final : public KeyState
    {
    public:
        explicit X11KeyState (::Display* d) : display (d)
        {
            // Layout changes arrive as keyboard-extension events, which must be asked for.
            int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
            if (XkbQueryExtension (display, &opcode, &xkbEventBase, &error, &major, &minor))
                XkbSelectEvents (display, XkbUseCoreKbd, XkbMapNotifyMask, XkbMapNotifyMask);
            else
                xkbEventBase = -1;
        }

        ~X11KeyState() override
        {
            XCloseDisplay (display);
        }

        bool refresh() override
        {
            // The key symbols are looked up through the connection's copy of the keyboard
            // mapping, which must follow layout changes.
            while (XPending (display) > 0)
            {
                XEvent event;
                XNextEvent (display, &event);

                if (event.type == MappingNotify)
                {
                    XRefreshKeyboardMapping (&event.xmapping);
                }
                else if (event.type == xkbEventBase)
                {
                    auto& xkbEvent = reinterpret_cast<XkbEvent&> (event);
                    if (xkbEvent.any.xkb_type == XkbMapNotify)
                        XkbRefreshKeyboardMapping (&xkbEvent.map);
                }
            }

            XQueryKeymap (display, keys);
            return true;
        }

        bool isKeyDown (int keyCode) const override
        {
            return isSymDown (keySymForKeyCode (keyCode));
        }

        bool isModifierDown (juce::ModifierKeys::Flags modifier) const override
        {
            switch (modifier)
            {
                case juce::ModifierKeys::ctrlModifier:  return isSymDown (XK_Control_L) || isSymDown (XK_Control_R);
                case juce::ModifierKeys::shiftModifier: return isSymDown (XK_Shift_L) || isSymDown (XK_Shift_R);
                case juce::ModifierKeys::altModifier:   return isSymDown (XK_Alt_L) || isSymDown (XK_Alt_R);
                default:                                return false;
            }
        }

        Focus keyboardFocus() override
        {
            ::Window focused = None;
            int revert = 0;
            XGetInputFocus (display, &focused, &revert);
            if (focused == None)
                return Focus::none;
            if (focused == PointerRoot)
                return Focus::elsewhere;
            // Polled many times a second while the focus rarely moves: a window's owner does not
            // change, so the walk below runs once per newly focused window.
            if (focused == lastFocused)
                return lastFocus;
            lastFocused = focused;
            lastFocus = ownerOf (focused);
            return lastFocus;
        }

    private:
        Focus ownerOf (::Window focused)
        {
            // The focus may sit on a child of a program's window: the first window up the tree
            // that names its process tells whose it is.
            if (pidAtom == None)
                pidAtom = XInternAtom (display, "_NET_WM_PID", False);
            for (auto w = focused; w != None;)
            {
                Atom type = None;
                int format = 0;
                unsigned long count = 0, after = 0;
                unsigned char* data = nullptr;
                if (XGetWindowProperty (display, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                                        &after, &data) == Success && data != nullptr)
                {
                    const bool ours = format == 32 && count == 1 && *reinterpret_cast<unsigned long*> (data) == (unsigned long) getpid();
                    XFree (data);
                    return ours ? Focus::thisProgram : Focus::elsewhere;
                }

                ::Window root = None, parent = None, *children = nullptr;
                unsigned int numChildren = 0;
                if (XQueryTree (display, w, &root, &parent, &children, &numChildren) == 0)
                    break;
                if (children != nullptr)
                    XFree (children);
                w = parent == root ? None : parent;
            }
            return Focus::elsewhere;
        }

        bool isSymDown (KeySym sym) const
        {
            if (sym == NoSymbol)
                return false;

            const auto code = XKeysymToKeycode (display, sym);
            if (code == 0)
                return false;

            return (keys[code >> 3] & (1 << (code & 7))) != 0;
        }

        ::Display* display;
        Atom pidAtom = None;
        ::Window lastFocused = None;
        Focus lastFocus = Focus::none;
        int xkbEventBase = -1;
        char keys[32] {};
    };
}

std::unique_ptr<KeyState> openKeyState()
{
    // Without DISPLAY (Wayland only) there is no global key state to read.
    if (auto* display = XOpenDisplay (nullptr))
        return std::make_unique<X11KeyState> (display);

    return nullptr;
}

} // namespace tezmo::platform
