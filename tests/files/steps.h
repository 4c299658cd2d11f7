#pragma once
// Steps of the file layer named by kind and file rather than counted, for
// tests: a file is its name as opened ("Scores.Ran"), or a prefix with "*"
// after it ("out.csv.part-*").
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/files.h"

bool StepIsOf(const FileStepRecord& step, FileStepKind kind, const std::string& file);
// The steps routine takes, in order (the hook reset before and after).
std::vector<FileStepRecord> StepsOf(const std::function<void()>& routine);
// Step numbers (from 1) of the steps of a kind and file, in order.
std::vector<int> StepNumbersOf(const std::vector<FileStepRecord>& steps, FileStepKind kind, const std::string& file);
// Each step as a "kind file" line ("data sync Scores.Rdo").
std::vector<std::string> StepLines(const std::vector<FileStepRecord>& steps);
// Arms the hook: the nth step of kind on file fails with error (after
// bytes moved first, for a short read or write).
void FailStepOf(FileStepKind kind, const std::string& file, int error, long after = -1, int nth = 1);
