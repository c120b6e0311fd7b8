// Helpers of the browser tests of the page's storage and database: the server's leaderboard rows,
// the first round won through the tiles, and the online leaderboard panel's text.
import * as h from './harness.mjs';

// The rows of the server's "leaderboard" node.
export async function serverRows(url) {
  const r = await fetch(new URL('leaderboard.json', url));
  const body = await r.json();
  return body ? Object.values(body) : [];
}

// Home's Play, then the first word's tiles (ぞう) until the end panel shows.
export async function winFirstRound(page) {
  await h.press(page, 'BtnPlay');
  await h.waitFor('the quiz screen', async () => h.find(await h.tree(page), 'GameScene'));
  for (const letter of 'ぞう') {
    const tile = await h.waitFor(`a tile '${letter}'`, async () => {
      const tiles = h.find(await h.tree(page), 'GuessAnswer');
      return tiles && (tiles.children || []).find((t) => t.visible && h.texts(t).includes(letter));
    });
    await h.pressAt(page, tile, false);
  }
  await h.waitFor('the end panel', async () => h.find(await h.tree(page), 'GameEnd'));
}

// On the home screen: presses the online leaderboard button until its panel opens (it opens only
// once the leaderboard service is up) and returns the panel's text once it lists rows.
export async function openLeaderboard(page) {
  return h.waitFor('the leaderboard panel with rows', async () => {
    const shown = h.find(await h.tree(page), 'TxtLeaderboard');
    if (shown && shown.text) return shown.text;
    if (!shown) await h.press(page, 'BtnFirebaseLeaderboard');
    return null;
  }, 20000, 400);
}
