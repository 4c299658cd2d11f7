// TEMPORARY until the helpers' branches land.
#include <chrono>
#include <cmath>
#include <cstdio>
#include "handicap/calendar.h"
#include "handicap/whs_history.h"
#include "handicap/whs.h"
using namespace std::chrono;
int CalendarDay(int y, int m, int d) { return static_cast<int>(sys_days(year_month_day(year(y), month(static_cast<unsigned>(m)), day(static_cast<unsigned>(d)))).time_since_epoch().count()); }
void CalendarDate(int n, int& y, int& m, int& d) { year_month_day ymd{sys_days(days(n))}; y = int(ymd.year()); m = static_cast<int>(unsigned(ymd.month())); d = static_cast<int>(unsigned(ymd.day())); }
bool CalendarValid(int y, int m, int d) { return m>=1&&m<=12&&d>=1&&d<=31&&year_month_day(year(y), month(static_cast<unsigned>(m)), day(static_cast<unsigned>(d))).ok(); }
std::string IsoDate(int n) { int y,m,d; CalendarDate(n,y,m,d); char t[16]; std::snprintf(t,sizeof t,"%04d-%02d-%02d",y,m,d); return t; }
bool ParseIsoDate(const std::string& s, int& n) { int y,m,d; if (s.size()!=10||std::sscanf(s.c_str(),"%4d-%2d-%2d",&y,&m,&d)!=3||!CalendarValid(y,m,d)) return false; n=CalendarDay(y,m,d); return true; }
bool InferPlayedDay(int typed, int ref, int& out) { int m=typed/100,d=typed%100; if (typed<=0||m<1||m>12) return false; int y,rm,rd; CalendarDate(ref,y,rm,rd); for (int yy=y; yy>y-9; --yy) { if (CalendarValid(yy,m,d) && CalendarDay(yy,m,d)<=ref) { out=CalendarDay(yy,m,d); return true; } } return false; }
void WhsReviseHistory(const std::vector<WhsPlayed>& s, WhsHistoryResult& r) { r = {}; for (size_t i=0;i<s.size();++i) { if (i+1<s.size() && s[i+1].Day==s[i].Day) continue; WhsRevision v{}; v.Day=s[i].Day; v.Through=int(i+1); int64_t t[20]; int n=0; for (size_t j=i+1; j-- >0 && n<20;) t[n++]=s[j].Differential; v.HasIndex=WhsIndexOfDifferentials(t,n,v.Index); v.Computed=v.Index; r.Revisions.push_back(v);} }
const WhsRevision* WhsRevisionInEffect(const WhsHistoryResult& r, int day) { const WhsRevision* p=nullptr; for (auto& v: r.Revisions) if (v.Day<day) p=&v; return p; }
std::string WhsAdjustmentText(const WhsRevision&) { return ""; }
bool WhsDifferential(int16_t score, float rating, float slope, int pcc, int64_t& tenths) { if (!(slope>0)||!(rating>=0)||std::isinf(rating)||std::isinf(slope)) return false; tenths = static_cast<int64_t>(std::floor(113.0/slope*(score-rating-pcc)*10+0.5)); return true; }
