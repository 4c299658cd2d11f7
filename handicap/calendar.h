#pragma once
#include <string>
int CalendarDay(int year, int month, int day);
void CalendarDate(int dayNumber, int& year, int& month, int& day);
bool CalendarValid(int year, int month, int day);
std::string IsoDate(int dayNumber);
bool ParseIsoDate(const std::string& text, int& dayNumber);
bool InferPlayedDay(int typed, int referenceDay, int& dayNumber);
