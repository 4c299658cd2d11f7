/*
 * Records the steps a routine takes through the one shared FileSteps hook, or arms that hook to
 * fail at a chosen step, with the same kind-and-file match serving both uses.
 */
#include "files/steps.h"

bool StepIsOf(const FileStepRecord& step, FileStepKind kind, const std::string& file) {
  if (step.Kind != kind) return false;
  // The compare leaves out the star: "out.csv.part-*" compares 13 characters, a shorter file name
  // fails to match, and "*" alone matches every file.
  if (!file.empty() && file.back() == '*') return step.File.compare(0, file.size() - 1, file, 0, file.size() - 1) == 0;
  return step.File == file;
}

std::vector<FileStepRecord> StepsOf(const std::function<void()>& routine) {
  ResetFileSteps();
  FileSteps.Record = true;
  routine();
  std::vector<FileStepRecord> steps = FileSteps.Steps;
  ResetFileSteps();
  return steps;
}

std::vector<int> StepNumbersOf(const std::vector<FileStepRecord>& steps, FileStepKind kind, const std::string& file) {
  std::vector<int> numbers;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (StepIsOf(steps[i], kind, file)) numbers.push_back(static_cast<int>(i) + 1);
  }
  return numbers;
}

std::vector<std::string> StepLines(const std::vector<FileStepRecord>& steps) {
  std::vector<std::string> lines;
  for (const FileStepRecord& s : steps) lines.push_back(std::string(FileStepKindName(s.Kind)) + " " + s.File);
  return lines;
}

void FailStepOf(FileStepKind kind, const std::string& file, int error, long after, int nth) {
  ResetFileSteps();
  // On the heap because the lambda captures by value: its copies share one count, and it can raise
  // the count without being mutable.
  auto seen = std::make_shared<int>(0);
  FileSteps.Before = [=](int step, const FileStepRecord& record) {
    if (StepIsOf(record, kind, file) && ++*seen == nth) {
      FileSteps.FailAt = step;
      FileSteps.FailErrno = error;
      FileSteps.FailAfter = after;
    }
  };
}
