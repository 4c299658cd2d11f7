#pragma once
// Screen helpers: the common frame, boxes, messages and key waits.
#include <cstdint>
#include <string>

void CenterText(int16_t row, const std::string& text);
void ClearRows(int16_t firstRow, int16_t lastRow, int16_t column, int16_t width);
void ClearWorkArea();
void DrawDoubleBox(int16_t top, int16_t left, int16_t bottom, int16_t right);
void DrawSingleBox(int16_t top, int16_t left, int16_t bottom, int16_t right);
void DrawBannerBox(int16_t top, int16_t left, int16_t bottom, int16_t right);
void DrawScreenFrame();
void ShowMessage(const std::string& text);
void ShowNumberRangeMessage();
void WaitAnyKey();
void WaitKeyWithClock();
// Ends the current print job. While the printer destination or command is
// still busy, row 22 says what is waited for, the clock runs and Esc
// abandons the job; the screen is then put back as it was. A failed or
// abandoned job's reason is shown with ShowMessage.
void FinishPrintJob();
