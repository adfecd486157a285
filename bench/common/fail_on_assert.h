#pragma once

// Makes every wx assertion in a benchmark program fatal, naming where it
// fired and what it checked: a figure measured past a broken assumption is
// worthless.
void FailOnAssert();
