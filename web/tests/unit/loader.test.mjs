// The loading bar: a share only once every download's size is known.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { downloadPercent } from '../../js/app/loader.js';

test('the download share over both files', () => {
  const cases = [
    [[], null],
    [[{ loaded: 10, total: 0 }, { loaded: 5, total: 100 }], null],
    [[{ loaded: 0, total: 200 }, { loaded: 0, total: 200 }], 0],
    [[{ loaded: 200, total: 200 }, { loaded: 1, total: 200 }], 50],
    [[{ loaded: 199, total: 200 }], 99],
    [[{ loaded: 300, total: 200 }], 100],
  ];
  for (const [entries, percent] of cases) assert.equal(downloadPercent(entries), percent, JSON.stringify(entries));
});
