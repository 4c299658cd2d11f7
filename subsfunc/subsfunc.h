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
