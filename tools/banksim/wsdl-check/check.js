// Builds a client from the service description of taliron-banksim with the
// `soap` toolkit and calls operations through it; prints the answers as JSON.
// Usage: node check.js WSDL_URL NETUID NETPASS SMSCODE
'use strict';
const soap = require('soap');

async function main() {
  const [url, netuid, netcode, smscode] = process.argv.slice(2);
  const client = await soap.createClientAsync(url);
  const description = client.describe();
  const port = description.taliron750.taliron750Soap;
  const out = { operations: Object.keys(port) };
  const creds = { netuid, netcode };
  out.ver = (await client.VerAsync({}))[0].VerResult;
  out.ip = (await client.IpAsync({}))[0].IpResult;
  const session = (await client.taliron750_requestsessionAsync({
    ...creds, ver: '3.0.0.1', ipaddress: 'x.x.x.x',
    sessiondescription: Buffer.from('No 1').toString('base64') }))[0];
  out.requestsession = session.taliron750_requestsessionResult;
  out.opensession = (await client.taliron750_opensessionAsync({
    ...creds, sessionID: session.sessionID, smscode }))[0].taliron750_opensessionResult;
  const text = 'YZYZ\r\nSUBJECT: MSG\r\n\r\nhello\r\nNNNN\r\n';
  const write = (await client.taliron750_writeAsync({
    ...creds, sessionID: session.sessionID, reference: '',
    data: Buffer.from(text).toString('base64') }))[0];
  out.write = write.taliron750_writeResult;
  out.reply = write.reply;
  const list = (await client.taliron750_listforreadAsync(creds))[0];
  out.listforread = list.taliron750_listforreadResult;
  out.list = list.data || '';
  const first = parseInt(String(out.list).split(' ')[0] || '0', 10);
  const read = (await client.taliron750_readAsync({ ...creds, mid: first }))[0];
  out.read = read.taliron750_readResult;
  out.message = Buffer.from(read.data || '', 'base64').toString('latin1');
  out.confirm = (await client.taliron750_confirmreadingAsync({ ...creds, mid: first }))[0]
    .taliron750_confirmreadingResult;
  out.readcount = (await client.taliron750_readcountAsync(creds))[0].taliron750_readcountResult;
  out.wrong = (await client.taliron750_readcountAsync({ netuid, netcode: 'wrong' }))[0]
    .taliron750_readcountResult;
  process.stdout.write(JSON.stringify(out) + '\n');
}

main().catch((error) => {
  process.stderr.write(String(error && error.stack || error) + '\n');
  process.exit(1);
});
