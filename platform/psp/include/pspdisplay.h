/* Handheld platform stand-in: the display, its frame buffer and its vertical blank. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

enum PspDisplayPixelFormats {
    PSP_DISPLAY_PIXEL_FORMAT_8888 = 3,
};

enum PspDisplaySetBufSync {
    PSP_DISPLAY_SETBUF_IMMEDIATE = 0,
    PSP_DISPLAY_SETBUF_NEXTFRAME = 1,
};

/* Mode 0 is the LCD; the kit asks for the whole 480 x 272 screen. */
int sceDisplaySetMode(int mode, int width, int height);
/* Shows the frame buffer at `topaddr` (in video memory), `bufferwidth` pixels
   to a line, from now or from the next vertical blank. */
int sceDisplaySetFrameBuf(void* topaddr, int bufferwidth, int pixelformat, int sync);
/* Returns at the start of the next vertical blank, 60 times a second. */
int sceDisplayWaitVblankStart(void);

#ifdef __cplusplus
}
#endif
