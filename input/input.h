// Input: the keyboard callbacks (desktop) and the pad poll (handheld).
#pragma once

void keydown(unsigned char key, int x, int y);
void specialkey(int key, int x, int y);
void keyup(unsigned char key, int x, int y);
void proc_ctrl();
