// The keys the console's GL kit reports to the game's key callbacks for pad presses.
#pragma once

#include <GL/glut.h>
#include <pspctrl.h>

// The kit reports each pad press to the game as a key: cross as "x" and the
// direction pad as the arrows (the game relies on these); the other buttons
// as letters of their own.
struct presskey {
    unsigned int button;
    bool special;
    int key;
};

constexpr presskey presskeys[] = {
    {PSP_CTRL_CROSS, false, 'x'},         {PSP_CTRL_CIRCLE, false, 'o'},
    {PSP_CTRL_SQUARE, false, 's'},        {PSP_CTRL_TRIANGLE, false, 't'},
    {PSP_CTRL_LTRIGGER, false, 'l'},      {PSP_CTRL_RTRIGGER, false, 'r'},
    {PSP_CTRL_START, false, 13},          {PSP_CTRL_SELECT, false, ' '},
    {PSP_CTRL_UP, true, GLUT_KEY_UP},     {PSP_CTRL_DOWN, true, GLUT_KEY_DOWN},
    {PSP_CTRL_LEFT, true, GLUT_KEY_LEFT}, {PSP_CTRL_RIGHT, true, GLUT_KEY_RIGHT},
};

// Calls the keyboard or the special-key callback, whichever is registered
// for the key, once for every button set in `buttons`, in the table's order.
inline void deliverpresses(unsigned int buttons, void (*keyboard)(unsigned char, int, int),
                           void (*special)(int, int, int))
{
    for (const presskey& k : presskeys) {
        if (!(buttons & k.button))
            continue;
        if (k.special && special)
            special(k.key, 0, 0);
        else if (!k.special && keyboard)
            keyboard((unsigned char)k.key, 0, 0);
    }
}
