// A frame that throws in the browser build (a build made for this test
// only, where F9 throws): the session is finished as "stopped", SDL is shut
// down and the page shows its failure screen. Run by tests/e2e/web_fault_browser.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { test } from 'node:test';
import { gameLogBytes, isStudy, openGame, sharedRig, waitForScreen, waitForView } from './game.mjs';

const rig = sharedRig();

function csvRows(bytes) {
  const out = execFileSync(
    'python3',
    ['-c', 'import csv, io, json, sys; print(json.dumps(list(csv.reader(io.StringIO(sys.stdin.buffer.read().decode("utf-8"), newline="")))))'],
    { input: Buffer.from(bytes) },
  );
  return JSON.parse(out.toString('utf8'));
}

test('a frame that throws finishes the session, shuts SDL down and shows the failure screen', async () => {
  const { page } = await openGame(rig);
  await page.click('#start');
  await waitForView(page, isStudy, 'the study screen');
  await page.locator('#canvas').focus();
  await page.keyboard.press('F9');

  await waitForScreen(page, 'failure');
  assert.equal(await page.evaluate(() => document.documentElement.dataset.failure), 'crash');
  assert.equal(await page.locator('#failure').isVisible(), true);

  const bytes = await gameLogBytes(page);
  assert.ok(bytes, 'the session row was written');
  const rows = csvRows(bytes);
  assert.equal(rows.length, 2, JSON.stringify(rows));
  const row = Object.fromEntries(rows[0].map((k, i) => [k, rows[1][i]]));
  assert.equal(row.status, 'stopped');

  // SDL is down and the loop has ended: no frame sends the page anything
  // more, whatever is pressed.
  const sends = await page.evaluate(
    () =>
      new Promise((resolve) => {
        let calls = 0;
        const ui = window.__pavoxGameUi;
        const original = ui.setState;
        ui.setState = function (text) {
          calls += 1;
          return original.call(this, text);
        };
        document.getElementById('canvas').dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', code: 'Enter', keyCode: 13, bubbles: true }));
        setTimeout(() => resolve(calls), 1000);
      }),
  );
  assert.equal(sends, 0, 'the game loop stopped');
  await page.context().close();
});
