#pragma once
// Forms are designed for a screen from 768 to 800 pixels high; on other
// screens their heights, tops and font are scaled by H / R, R being the
// reference height for the screen height H.
#include <QtGlobal>

class QWidget;

// R for the screen height H: the integer part of H x 1.18 below 768, of
// H x 0.95 above 800, H itself in between. The products are taken in x87
// extended precision, as the forms were measured with it (600 gives 707).
int referenceHeight(int screenHeight);
// value x H / R, halves rounded to even.
int scaleToScreen(int value, int screenHeight, int reference);
double scaleToScreen(double value, int screenHeight, int reference);

// The height of the primary screen, unless a test fixed it (0 lifts it).
int screenHeight();
void setScreenHeightOverride(int height);

// Scales a form's children and font for the screen height: every widget's
// height and top, a label's top only, then the font's point size.
void rescaleWidgets(QWidget *form, int screenHeight);
